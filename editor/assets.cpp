// assets.cpp - the loading step, run once between StartKit and the initial values.
//
// Order: badge count, face name, the five fonts, the 21 pictures, the badges. Nothing is tested and
// nothing reported: a missing picture leaves -1 and simply draws nothing. The badges are loaded by
// number, 1 to the count found (at most 100), whatever names the search found.
#include "editor/assets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kit.h"

static const char kBadgePattern[] = "Graphs/段位/*.png";
static const char kBadgePath[] = "Graphs/段位/%d.png";
static const char kFontNameFile[] = "フォント名.txt";

static std::int32_t CountBadges() {
  KitFindData found;
  const SearchHandle search = FindFirstFileA(kBadgePattern, &found);
  if (search == kInvalidSearch) return -1;
  std::int32_t count = 1;
  while (FindNextFileA(search, &found) != 0) ++count;
  return count;
}

void ReadFaceName(std::FILE* file, char (&faceName)[kFaceBytes]) {
  int n = 0;
  while (file && n < kFaceBytes - 1) {
    int c = std::getc(file);
    if (c == EOF) break;
    if (c == '\r') {  // a text-mode read sees CR LF as one line feed
      const int next = std::getc(file);
      if (next == '\n')
        c = '\n';
      else if (next != EOF)
        std::ungetc(next, file);
    }
    faceName[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (n > 0 && faceName[n - 1] == '\n') --n;
  faceName[n] = '\0';
}

// The font-name file as a stream, or null when it is missing or not a regular file: a FIFO would wait
// for a writer, and a folder or device is no text file. Opening without blocking lets the check run on
// what was opened before anything is read.
static std::FILE* OpenFontNameFile() {
  const int fd = open(kFontNameFile, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  std::FILE* file = nullptr;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) file = fdopen(fd, "r");
  if (!file) close(fd);
  return file;
}

static FontHandle MakeFont(const char* face, int size, int fontType, int edgeSize) {
  return CreateFontToHandle(face, size, 10, fontType, -1, edgeSize, 0, -1);
}

void LoadAssets(EditorState& s) {
  s.badgeCount = CountBadges();

  // An empty face name (no file, or no first line) makes the kit use its default Japanese-capable face.
  s.fontNameFile = OpenFontNameFile();
  s.fontFaceName[0] = '\0';
  ReadFaceName(s.fontNameFile, s.fontFaceName);

  s.nameFont = MakeFont(s.fontFaceName, 20, 0x23, 3);
  s.titleFont = MakeFont(s.fontFaceName, 20, 0x22, -1);
  s.saveLabelFont = MakeFont(s.fontFaceName, 25, 0x22, -1);
  s.smallLabelFont = MakeFont(s.fontFaceName, 15, 0x22, -1);
  s.fullLabelFont = MakeFont(s.fontFaceName, 15, 0x22, -1);

  s.numberImages[0] = LoadImageFile("Graphs/NamePlateNumber_0.png", 0);
  s.numberImages[1] = LoadImageFile("Graphs/NamePlateNumber_1.png", 0);
  s.badgeBaseImage = LoadImageFile("Graphs/NamePlate_Dan_Base.png", 0);

  char platePath[255], fullPath[255], buttonPath[255], badgePath[255];
  for (int k = 1; k <= 5; ++k) {
    std::snprintf(platePath, sizeof platePath, "Graphs/NamePlate_%d.png", k);
    s.plateImages[k - 1] = LoadImageFile(platePath, 0);
  }
  s.plateTwoPImage = LoadImageFile("Graphs/NamePlate_5_2P.png", 0);
  for (int k = 1; k <= 5; ++k) {
    std::snprintf(fullPath, sizeof fullPath, "Graphs/NamePlateFull_%d.png", k);
    s.fullPlateImages[k - 1] = LoadImageFile(fullPath, 0);
  }
  s.fullPlateTwoPImage = LoadImageFile("Graphs/NamePlateFull_5_2P.png", 0);
  for (int k = 1; k <= 5; ++k) {
    std::snprintf(buttonPath, sizeof buttonPath, "Graphs/NamePlateButton_%d.png", k);
    s.designButtonImages[k - 1] = LoadImageFile(buttonPath, 0);
  }
  s.designButtonTwoPImage = LoadImageFile("Graphs/NamePlateButton_5_2P.png", 0);

  for (int slot = 0; slot < kBadgeSlots; ++slot) s.badgeImages[slot] = -1;
  for (int k = 1; k <= s.badgeCount && k <= kBadgeSlots; ++k) {
    std::snprintf(badgePath, sizeof badgePath, kBadgePath, k);
    s.badgeImages[k - 1] = LoadImageFile(badgePath, 0);
  }
}
