// The loading step: how the rank badges are counted and loaded by number, how the face name is read from
// the font-name file, which pictures are loaded in which order, and that missing files only leave -1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/assets.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

const std::string kRankFolder = "Graphs/段位/";
const std::string kFontNameFile = "フォント名.txt";

// The kit started headless in a fresh working directory; the state's handles all start at 0 so that a
// field the loader forgot to write shows.
class Loading : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessReset();
    ASSERT_EQ(StartKit(), 0);
  }
  void TearDown() override {
    if (state.fontNameFile) std::fclose(state.fontNameFile);
    ShutDownKit();
  }
  void Load() { LoadAssets(state); }
  TempWorkDir dir;
  EditorState state{};
};

TEST_F(Loading, BadgesAreCountedBySearchAndLoadedByNumber) {
  struct Case {
    const char* name;
    std::vector<std::string> files;    // in the rank folder
    std::vector<std::string> folders;  // in the rank folder
    bool makeFolder;
    int count;
    std::vector<int> loadedSlots;  // every other slot holds -1
  };
  std::vector<std::string> many;
  for (int k = 1; k <= 150; ++k) many.push_back(std::to_string(k) + ".png");
  std::vector<std::string> twentyThree(many.begin(), many.begin() + 23);
  std::vector<int> first23, hundred;
  for (int k = 0; k < 100; ++k) (k < 23 ? first23 : hundred).push_back(k);
  hundred.insert(hundred.begin(), first23.begin(), first23.end());

  const Case cases[] = {
      {"no rank folder", {}, {}, false, -1, {}},
      {"a folder without pictures", {"a.txt", "b.jpg", "png"}, {}, true, -1, {}},
      {"1, 2 and 7: three found, 1 to 3 loaded", {"1.png", "2.png", "7.png"}, {}, true, 3, {0, 1}},
      {"a subfolder named x.png counts", {"1.png"}, {"x.png"}, true, 2, {0}},
      {"upper-case names count", {"1.PNG", "2.png"}, {}, true, 2, {1}},
      {"23 badges: slot 22 holds the last", twentyThree, {}, true, 23, first23},
      {"150 badges: only 1 to 100 are held", many, {}, true, 150, hundred},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("Graphs");
    if (c.makeFolder) fs::create_directories(kRankFolder);
    for (const std::string& f : c.files) ASSERT_TRUE(WriteFile(kRankFolder + f, TinyPng()));
    for (const std::string& f : c.folders) fs::create_directories(kRankFolder + f);
    std::memset(&state, 0, sizeof state);
    Load();
    EXPECT_EQ(state.badgeCount, c.count);
    std::vector<int> loaded;
    for (int slot = 0; slot < kBadgeSlots; ++slot)
      if (state.badgeImages[slot] != -1) loaded.push_back(slot);
    EXPECT_EQ(loaded, c.loadedSlots);
  }
}

TEST_F(Loading, FaceNameIsTheFirstLineWithoutItsLineEnd) {
  const std::string a255(255, 'A');
  struct Case {
    const char* name;
    std::string bytes;
    std::string face;
  };
  const Case cases[] = {
      {"line feed", "IPAGothic\n", "IPAGothic"},
      {"carriage return and line feed", "IPAGothic\r\n", "IPAGothic"},
      {"no line end", "IPAGothic", "IPAGothic"},
      {"several lines: the first", "IPAGothic\nDejaVu Sans\r\nthird\n", "IPAGothic"},
      {"CP932 bytes kept as they are", "IPA\x83\x53\x83\x56\x83\x62\x83\x4E\r\n",
       "IPA\x83\x53\x83\x56\x83\x62\x83\x4E"},
      {"a lone carriage return is part of the name", "A\rB\n", "A\rB"},
      {"longer than 255 bytes: the first 255", std::string(300, 'A') + "\n", a255},
      {"255 bytes then CR LF", a255 + "\r\n", a255},
      {"254 bytes then CR LF: the CR LF is one line end", std::string(254, 'B') + "\r\n", std::string(254, 'B')},
      {"empty file", "", ""},
      {"empty first line", "\nIPAGothic\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteFile(kFontNameFile, c.bytes));
    std::memset(&state, 0x55, sizeof state.fontFaceName);
    Load();
    ASSERT_NE(state.fontNameFile, nullptr) << "the file stays open for the run";
    EXPECT_EQ(std::string(state.fontFaceName), c.face);
    std::fclose(state.fontNameFile);
    state.fontNameFile = nullptr;
  }
}

TEST_F(Loading, WithoutAFontNameFileTheFontsStillWork) {
  Load();
  EXPECT_EQ(state.fontNameFile, nullptr);
  EXPECT_STREQ(state.fontFaceName, "");
  for (FontHandle f : {state.nameFont, state.titleFont, state.saveLabelFont, state.smallLabelFont, state.fullLabelFont})
    EXPECT_GE(f, 0);
}

// A font-name file that is no regular file reads as no file: no stream, the empty face name, five fonts.
// A FIFO is never waited on, whether or not anyone writes to it, and not read even when a line waits in
// it. Each load runs in a child, so a load that blocks ends with the child's alarm instead of the test.
TEST_F(Loading, AFontNameFileThatIsNoRegularFileReadsAsNone) {
  struct Case {
    const char* name;
    bool fifo;
    bool writer;  // a writer holds the FIFO open with a line in it
  };
  const Case cases[] = {
      {"a folder", false, false},
      {"a FIFO nobody writes to", true, false},
      {"a FIFO with a line waiting in it", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(kFontNameFile);
    int writer = -1;
    if (!c.fifo) {
      ASSERT_TRUE(fs::create_directory(kFontNameFile));
    } else {
      ASSERT_EQ(mkfifo(kFontNameFile.c_str(), 0600), 0);
      if (c.writer) {
        writer = open(kFontNameFile.c_str(), O_RDWR | O_NONBLOCK);  // a reader and a writer: opening never waits
        ASSERT_GE(writer, 0);
        ASSERT_EQ(write(writer, "IPAGothic\n", 10), 10);
      }
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(30);
      Load();
      bool fonts = true;
      for (FontHandle f : {state.nameFont, state.titleFont, state.saveLabelFont, state.smallLabelFont, state.fullLabelFont})
        fonts = fonts && f >= 0;
      _exit(state.fontNameFile != nullptr ? 1 : state.fontFaceName[0] != '\0' ? 2 : !fonts ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (writer >= 0) close(writer);
    if (!WIFEXITED(status)) {
      ADD_FAILURE() << "the load did not return (signal " << WTERMSIG(status) << ")";
      continue;
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a stream was opened, 2: a face name was read, 3: a font is missing";
  }
}

TEST_F(Loading, FontsAreMadeFromTheFaceNameWithTheirOwnSizesAndTypes) {
  ASSERT_TRUE(WriteFile(kFontNameFile, "NoSuchFaceAnywhere\n"));
  TraceRecorder trace;
  Load();
  const auto fonts = trace.Named("CreateFontToHandle");
  ASSERT_EQ(fonts.size(), 5u);
  // size, thickness, font type, char set, edge size, italic, handle
  const std::vector<double> want[5] = {{20, 10, 0x23, -1, 3, 0, -1},
                                       {20, 10, 0x22, -1, -1, 0, -1},
                                       {25, 10, 0x22, -1, -1, 0, -1},
                                       {15, 10, 0x22, -1, -1, 0, -1},
                                       {15, 10, 0x22, -1, -1, 0, -1}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(fonts[i].text, "NoSuchFaceAnywhere") << i;
    EXPECT_EQ(fonts[i].args, want[i]) << i;
  }
  // A face no installed font bears still gives five working fonts, each its own.
  const FontHandle made[5] = {state.nameFont, state.titleFont, state.saveLabelFont, state.smallLabelFont,
                              state.fullLabelFont};
  for (int i = 0; i < 5; ++i) {
    EXPECT_GE(made[i], 0) << i;
    for (int j = 0; j < i; ++j) EXPECT_NE(made[i], made[j]);
  }
}

TEST_F(Loading, PicturesLoadInTheirOrderAndAMissingOneLeavesMinusOne) {
  const std::string command = std::string(MAKE_SAMPLES) + " . 3";
  ASSERT_EQ(std::system(command.c_str()), 0);
  fs::remove("Graphs/NamePlate_3.png");
  TraceRecorder trace;
  Load();

  std::vector<std::string> want = {"Graphs/NamePlateNumber_0.png", "Graphs/NamePlateNumber_1.png",
                                   "Graphs/NamePlate_Dan_Base.png"};
  for (int k = 1; k <= 5; ++k) want.push_back("Graphs/NamePlate_" + std::to_string(k) + ".png");
  want.push_back("Graphs/NamePlate_5_2P.png");
  for (int k = 1; k <= 5; ++k) want.push_back("Graphs/NamePlateFull_" + std::to_string(k) + ".png");
  want.push_back("Graphs/NamePlateFull_5_2P.png");
  for (int k = 1; k <= 5; ++k) want.push_back("Graphs/NamePlateButton_" + std::to_string(k) + ".png");
  want.push_back("Graphs/NamePlateButton_5_2P.png");
  for (int k = 1; k <= 3; ++k) want.push_back(kRankFolder + std::to_string(k) + ".png");
  std::vector<std::string> loads;
  for (const RecordedCall& c : trace.Named("LoadImageFile")) {
    loads.push_back(c.text);
    EXPECT_EQ(c.args, std::vector<double>{0}) << c.text;
  }
  EXPECT_EQ(loads, want);

  EXPECT_EQ(state.plateImages[2], -1);
  const GraphicHandle others[] = {state.numberImages[0], state.numberImages[1], state.badgeBaseImage,
                                  state.plateImages[0], state.plateImages[1], state.plateImages[3],
                                  state.plateImages[4], state.plateTwoPImage, state.fullPlateImages[0],
                                  state.fullPlateImages[4], state.fullPlateTwoPImage,
                                  state.designButtonImages[0], state.designButtonImages[4],
                                  state.designButtonTwoPImage, state.badgeImages[0], state.badgeImages[2]};
  for (GraphicHandle h : others) EXPECT_GE(h, 0);
  EXPECT_EQ(state.badgeImages[3], -1);
}

TEST(FaceName, ReadingStopsAfterTheFirstLine) {
  TempWorkDir dir;
  ASSERT_TRUE(WriteFile("f.txt", "first\r\nsecond\n"));
  std::FILE* f = std::fopen("f.txt", "r");
  ASSERT_NE(f, nullptr);
  char face[kFaceBytes];
  ReadFaceName(f, face);
  EXPECT_STREQ(face, "first");
  char rest[16] = {};
  ASSERT_NE(std::fgets(rest, sizeof rest, f), nullptr);
  EXPECT_STREQ(rest, "second\n");
  std::fclose(f);
}

}  // namespace
