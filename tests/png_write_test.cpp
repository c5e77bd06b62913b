// png_write_test.cpp - saving a rectangle of the back buffer as PNG: which rectangles, the file's form,
// its pixels, and what happens to the file system when the target cannot or must not be replaced.
//
// Every saved file is read back twice: its raw chunk list is walked, and it is decoded with libpng. Each
// test runs in its own temporary working directory, which is listed afterwards for temporary files left
// behind (their names start with a dot).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <png.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/kit.h"
#include "platform/kit_core.h"
#include "platform/trace.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPlate = "1P_NamePlate.png";
// Entries of a folder whose names start with a dot: temporary files left behind.
std::vector<std::string> DotEntries(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name[0] == '.') found.push_back(name);
  }
  return found;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Sets back-buffer pixels directly, as cairo holds them: premultiplied native 0xAARRGGBB words.
void PutPixel(int x, int y, std::uint32_t word) {
  cairo_surface_t* s = Kit().backBuffer;
  cairo_surface_flush(s);
  unsigned char* row = cairo_image_surface_get_data(s) + static_cast<size_t>(y) * cairo_image_surface_get_stride(s);
  std::memcpy(row + static_cast<size_t>(x) * 4, &word, 4);
  cairo_surface_mark_dirty(s);
}

// Fills the whole back buffer with varied, partly transparent pixels that compress poorly.
void FillWithNoise() {
  std::uint32_t state = 12345;
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 740; ++x) {
      state = state * 1664525u + 1013904223u;
      const std::uint32_t a = state >> 24, c = (state >> 8) & 0xFFFFFF;
      const std::uint32_t r = ((c >> 16) & 0xFF) * a / 255, g = ((c >> 8) & 0xFF) * a / 255, b = (c & 0xFF) * a / 255;
      PutPixel(x, y, (a << 24) | (r << 16) | (g << 8) | b);
    }
}

// Something plate-like: a frame, a filled rounded box, a bar.
void DrawPlate() {
  FillRoundRectSmooth(2.5f, 12.5f, 207.5f, 73.5f, 10.f, 10.f, 8, PackColour(30, 60, 140), 1, 1.f);
  FillRoundRectSmooth(2.5f, 12.5f, 207.5f, 73.5f, 10.f, 10.f, 8, PackColour(250, 220, 90), 0, 2.f);
  PaintRectangle(20, 40, 190, 46, PackColour(200, 40, 40), 1);
}

class PngWrite : public RunningKit {
 protected:
  TempWorkDir dir_;
};

TEST_F(PngWrite, RefusedRectanglesAndNamesWriteNothing) {
  struct Case {
    int x1, y1, x2, y2;
    const char* name;
    const char* why;
  };
  const Case cases[] = {
      {-1, 10, 210, 76, "plate.png", "x1 below 0"},
      {0, 10, 741, 76, "plate.png", "x2 past the width"},
      {740, 10, 741, 76, "plate.png", "x1 at the width"},
      {5, 10, 5, 76, "plate.png", "x1 == x2"},
      {210, 10, 0, 76, "plate.png", "x1 > x2"},
      {0, -1, 210, 76, "plate.png", "y1 below 0"},
      {0, 10, 210, 161, "plate.png", "y2 past the height"},
      {0, 10, 210, 10, "plate.png", "y1 == y2"},
      {0, 76, 210, 10, "plate.png", "y1 > y2"},
      {INT_MIN, 0, INT_MAX, 160, "plate.png", "extremes whose difference overflows"},
      {0, INT_MIN, 740, INT_MAX, "plate.png", "extremes whose difference overflows"},
      {0, 10, 210, 76, "", "an empty name"},
      {0, 10, 210, 76, nullptr, "no name"},
  };
  TraceRecorder trace;
  for (const Case& c : cases) EXPECT_EQ(SaveRectAsPng(c.x1, c.y1, c.x2, c.y2, c.name, -1), -1) << c.why;
  EXPECT_TRUE(fs::is_empty(dir_.path())) << "a refused call wrote something";

  // Each call, refused or not, is reported with its arguments.
  const auto saves = trace.Named("SaveRectAsPng");
  ASSERT_EQ(saves.size(), std::size(cases));
  for (size_t i = 0; i < saves.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(saves[i].args, (std::vector<double>{double(c.x1), double(c.y1), double(c.x2), double(c.y2), -1.0}))
        << c.why;
    EXPECT_EQ(saves[i].text, c.name ? c.name : "") << c.why;
  }
}

TEST_F(PngWrite, AcceptedRectanglesMakeAPlainRgbaPng) {
  FillWithNoise();  // enough data for the full buffer to need several IDAT chunks
  struct Case {
    int x1, y1, x2, y2;
  };
  const Case cases[] = {{0, 10, 210, 76}, {0, 10, 280, 89}, {0, 0, 740, 160}, {739, 159, 740, 160}};
  for (const Case& c : cases) {
    std::string at = "(";
    at.append(std::to_string(c.x1)).append(",").append(std::to_string(c.y1)).append(")-(");
    at.append(std::to_string(c.x2)).append(",").append(std::to_string(c.y2)).append(")");
    ASSERT_EQ(SaveRectAsPng(c.x1, c.y1, c.x2, c.y2, kPlate, -1), 0) << at;
    const std::vector<PngChunk> chunks = WalkChunks(ReadFile(kPlate));
    ASSERT_GE(chunks.size(), 3u) << at;
    ASSERT_EQ(chunks.front().type, "IHDR") << at;
    const std::string& ihdr = chunks.front().data;
    ASSERT_EQ(ihdr.size(), 13u) << at;
    EXPECT_EQ(BigEndian32(ihdr, 0), static_cast<std::uint32_t>(c.x2 - c.x1)) << at;
    EXPECT_EQ(BigEndian32(ihdr, 4), static_cast<std::uint32_t>(c.y2 - c.y1)) << at;
    EXPECT_EQ(ihdr.substr(8), std::string("\x08\x06\x00\x00\x00", 5))
        << at << ": bit depth 8, colour type 6, compression, filter and interlace method 0";
    for (size_t i = 1; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i].type, "IDAT") << at << " chunk " << i;
    EXPECT_EQ(chunks.back().type, "IEND") << at;
    EXPECT_TRUE(chunks.back().data.empty()) << at;

    const PngFile d = ReadPng(kPlate);
    ASSERT_TRUE(d.ok) << at << " does not decode as 8-bit RGBA";
    EXPECT_EQ(d.width, c.x2 - c.x1) << at;
    EXPECT_EQ(d.height, c.y2 - c.y1) << at;
    if (c.x2 - c.x1 == 740) {
      EXPECT_GT(chunks.size(), 3u) << "the noisy full buffer should span several IDAT chunks";
    }
  }
  EXPECT_EQ(Joined(DotEntries(".")), "");
}

TEST_F(PngWrite, CompressionArgumentChangesNothingAndZlibRunsAtItsDefaultLevel) {
  DrawPlate();
  std::string first;
  for (int compression : {-1, 0, 1, 9, 100}) {
    ASSERT_EQ(SaveRectAsPng(0, 10, 210, 76, kPlate, compression), 0);
    const std::string bytes = ReadFile(kPlate);
    if (first.empty()) first = bytes;
    EXPECT_EQ(bytes, first) << "compression " << compression << " changed the file";
  }
  const std::vector<PngChunk> chunks = WalkChunks(first);
  ASSERT_GE(chunks.size(), 3u);
  ASSERT_GE(chunks[1].data.size(), 2u);
  // The zlib header's FLEVEL (top two bits of its second byte) is 2 for the default level.
  EXPECT_EQ(static_cast<unsigned char>(chunks[1].data[1]) >> 6, 2);
}

TEST_F(PngWrite, PixelsAreStoredStraightFromPremultipliedWords) {
  struct Case {
    std::uint32_t word;  // as cairo holds it
    Rgba rgba;           // as the file must hold it
    const char* why;
  };
  const Case cases[] = {
      {0xFF123456, {0x12, 0x34, 0x56, 255}, "opaque: as it is, in R, G, B, A order"},
      {0x00000000, {0, 0, 0, 0}, "transparent"},
      {0x00FFFFFF, {0, 0, 0, 0}, "alpha 0 with colour bits left in it"},
      {0x80402010, {128, 64, 32, 128}, "64*255/128 = 127.5 rounds up; 32 -> 63.75 -> 64; 16 -> 31.9 -> 32"},
      {0xFE7F0001, {128, 0, 1, 254}, "127*255/254 = 127.5 -> 128; 1*255/254 -> 1"},
      {0x01010000, {255, 0, 0, 1}, "alpha 1"},
      {0x80FF8000, {255, 255, 0, 128}, "colour above its alpha is clamped, not wrapped"},
      {0x40102030, {64, 128, 191, 64}, "16*255/64 = 63.75 -> 64; 32 -> 127.5 -> 128; 48 -> 191.25 -> 191"},
  };
  const int n = static_cast<int>(std::size(cases));
  for (int i = 0; i < n; ++i) PutPixel(100 + i, 50, cases[i].word);
  ASSERT_EQ(SaveRectAsPng(100, 50, 100 + n, 51, kPlate, -1), 0);
  const PngFile d = ReadPng(kPlate);
  ASSERT_TRUE(d.ok);
  ASSERT_EQ(d.width, n);
  for (int i = 0; i < n; ++i) EXPECT_EQ(d.At(i, 0), cases[i].rgba) << cases[i].why;
}

// A 40x30 rectangle with a marker in its first and last pixel, a frame just outside it, and the tiny
// picture (opaque red, then half-transparent blue) inside: any shift of rows or columns shows.
TEST_F(PngWrite, DrawnPixelsComeBackAtTheirPlace) {
  const int x1 = 5, y1 = 10, x2 = 45, y2 = 40;
  const unsigned frame = PackColour(90, 90, 90);
  PaintRectangle(x1 - 1, y1 - 1, x2 + 1, y2 + 1, frame, 0);
  PaintRectangle(x1, y1, x1 + 1, y1 + 1, PackColour(12, 200, 99), 1);
  PaintRectangle(x2 - 1, y2 - 1, x2, y2, PackColour(250, 128, 3), 1);
  ASSERT_TRUE(WriteFile("tiny.png", TinyPng()));
  const int tiny = LoadImageFile("tiny.png", 0);
  ASSERT_GE(tiny, 0);
  ASSERT_EQ(DrawImageAt(20, 20, tiny, 1), 0);

  ASSERT_EQ(SaveRectAsPng(x1, y1, x2, y2, kPlate, -1), 0);
  const PngFile d = ReadPng(kPlate);
  ASSERT_TRUE(d.ok);
  ASSERT_EQ(d.width, 40);
  ASSERT_EQ(d.height, 30);
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) {
      const Rgba got = d.At(x, y);
      if (x == 0 && y == 0) {
        EXPECT_EQ(got, (Rgba{12, 200, 99, 255})) << "buffer (x1, y1) is the file's first pixel";
      } else if (x == 39 && y == 29) {
        EXPECT_EQ(got, (Rgba{250, 128, 3, 255})) << "buffer (x2-1, y2-1) is the file's last pixel";
      } else if (x == 15 && y == 10) {
        EXPECT_EQ(got, (Rgba{255, 0, 0, 255})) << "the picture's opaque pixel";
      } else if (x == 16 && y == 10) {
        const Rgba want{0, 0, 255, 128};
        for (int ch = 0; ch < 4; ++ch)
          EXPECT_NEAR(got[ch], want[ch], 1) << "the half-transparent pixel, channel " << ch;
      } else {
        ASSERT_EQ(got, (Rgba{0, 0, 0, 0})) << "(" << x << "," << y << ") should be uncovered";
      }
    }
}

TEST_F(PngWrite, AnExistingFileIsReplacedWholeAndKeepsItsPermissionBits) {
  const std::string old(200000, '\x5a');  // larger than any plate, so leftover old bytes would show
  ASSERT_TRUE(WriteFile(kPlate, old));
  ASSERT_EQ(chmod(kPlate, 0640), 0);
  DrawPlate();
  ASSERT_EQ(SaveRectAsPng(0, 10, 210, 76, kPlate, -1), 0);
  const std::string bytes = ReadFile(kPlate);
  EXPECT_LT(bytes.size(), old.size());
  const PngFile d = ReadPng(kPlate);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.width, 210);
  EXPECT_EQ(d.height, 66);
  EXPECT_EQ(d.At(100, 33), (Rgba{200, 40, 40, 255})) << "the bar drawn at buffer row 43";
  EXPECT_EQ(ModeOf(kPlate), 0640u);

  // Saved again over its own file, the next frame's content wins.
  PaintRectangle(0, 10, 210, 76, PackColour(1, 2, 3), 1);
  ASSERT_EQ(SaveRectAsPng(0, 10, 210, 76, kPlate, -1), 0);
  EXPECT_EQ(ReadPng(kPlate).At(100, 33), (Rgba{1, 2, 3, 255}));
  EXPECT_EQ(Joined(DotEntries(".")), "");
}

// Ends this (child) process with SIGSYS at its next umask call, whoever makes it.
bool EndAtUmask() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_umask, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A new plate is made as any file the program makes: 0666 less the umask, or as the folder's default
// ACL says (the umask then does not count). The umask is the whole process's and the program's other
// threads make files too, so the save must not set it even for an instant: each save runs in a child
// process that a umask call ends. The rows with a default ACL need setfacl and a file system with ACLs.
TEST_F(PngWrite, ANewFileGetsTheModeOfAnyNewFileAndTheUmaskIsLeftAlone) {
  struct Case {
    const char* why;
    mode_t mask;
    const char* defaultAcl;  // set on the folder saved into; nullptr: none
    mode_t mode;             // the new file's
  };
  const Case cases[] = {
      {"umask 027", 027, nullptr, 0640},
      {"umask 022", 022, nullptr, 0644},
      {"umask 077", 077, nullptr, 0600},
      {"a default ACL opening the file to the group's writing, under umask 077", 077, "u::rw,g::rw,o::r", 0664},
      {"a default ACL closing the file to others, under umask 0", 0, "u::rw,g::r,o::-", 0640},
  };
  DrawPlate();
  int folders = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string folder = "in" + std::to_string(folders++);
    ASSERT_TRUE(fs::create_directory(folder));
    const std::string setfacl = "setfacl -d -m " + std::string(c.defaultAcl ? c.defaultAcl : "") + " " + folder;
    if (c.defaultAcl && std::system((setfacl + " 2>/dev/null").c_str()) != 0) {
      std::printf("note: skipped (no setfacl, or no ACLs here): %s\n", c.why);
      continue;
    }
    const std::string target = folder + "/" + kPlate;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      umask(c.mask);
      if (!EndAtUmask()) _exit(2);
      _exit(SaveRectAsPng(0, 10, 210, 76, target.c_str(), -1) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) {
      ADD_FAILURE() << "the save set the umask";
      continue;
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << " (2: no seccomp filter)";
    EXPECT_EQ(ReadPng(target).width, 210);
    EXPECT_EQ(ModeOf(target), c.mode) << std::oct << "0" << ModeOf(target) << ", not 0" << c.mode;
    EXPECT_EQ(Joined(DotEntries(folder)), "");
  }
}

// Targets that must stay as they are. Each case makes its target, saves over it, and checks it.
TEST_F(PngWrite, TargetsThatMustNotOrCannotBeReplacedAreLeftAlone) {
  const std::string oldBytes = "the last good plate";
  const bool root = geteuid() == 0;
  struct Case {
    const char* why;
    std::string target;
    std::function<bool()> make;  // false: this case cannot be set up here (skipped)
    std::function<void()> check;
  };
  auto fileWithMode = [&](const std::string& path, mode_t mode, uid_t owner = static_cast<uid_t>(-1),
                          gid_t group = static_cast<gid_t>(-1)) {
    return [=] {
      if (!WriteFile(path, oldBytes) || chmod(path.c_str(), mode) != 0) return false;
      return owner == static_cast<uid_t>(-1) || chown(path.c_str(), owner, group) == 0;
    };
  };
  auto keepsOldBytes = [&](const std::string& path) {
    return [=] {
      EXPECT_EQ(ReadFile(path), oldBytes) << path;
    };
  };
  const uid_t nobody = 65534;
  std::vector<Case> cases = {
      {"read-only file 0444", "ro.png", fileWithMode("ro.png", 0444), keepsOldBytes("ro.png")},
      {"ours, writable by group and others but not by us (0466)", "g.png", fileWithMode("g.png", 0466),
       keepsOldBytes("g.png")},
      {"a folder", "folder.png",
       [] { return fs::create_directory("folder.png") && WriteFile("folder.png/inside", "kept"); },
       [] {
         EXPECT_TRUE(fs::is_directory("folder.png"));
         EXPECT_EQ(ReadFile("folder.png/inside"), "kept");
         EXPECT_EQ(Joined(DotEntries("folder.png")), "");
       }},
      {"in a folder that does not exist", "missing/plate.png", [] { return true; },
       [] { EXPECT_FALSE(fs::exists("missing")); }},
  };
  if (root) {
    // Someone else's file: only the bits for others apply to us, whatever root may do.
    cases.push_back({"another user's 0644 file", "theirs.png", fileWithMode("theirs.png", 0644, nobody, nobody),
                     keepsOldBytes("theirs.png")});
  } else {
    // Root may write into a 0555 folder, so this one only means something for other users.
    cases.push_back({"in a folder without write permission", "sealed/plate.png",
                     [] { return fs::create_directory("sealed") && chmod("sealed", 0555) == 0; },
                     [] {
                       EXPECT_FALSE(fs::exists("sealed/plate.png"));
                       EXPECT_EQ(Joined(DotEntries("sealed")), "");
                     }});
  }
  DrawPlate();
  for (const Case& c : cases) {
    if (!c.make()) {
      ADD_FAILURE() << "could not set up: " << c.why;
      continue;
    }
    EXPECT_EQ(SaveRectAsPng(0, 10, 210, 76, c.target.c_str(), -1), 0) << c.why;
    c.check();
    EXPECT_EQ(Joined(DotEntries(".")), "") << c.why;
  }
  if (!root) chmod("sealed", 0755);  // so the working directory can be removed
}

// The bits that apply to us allow writing even where the others' do not: the file is replaced.
TEST_F(PngWrite, WritableByUsIsReplacedWhateverTheOtherBits) {
  DrawPlate();
  struct Case {
    const char* why;
    mode_t mode;
    bool someoneElses;
  };
  const Case cases[] = {{"ours, writable only by us (0200)", 0200, false},
                        {"another user's, writable by others (0646)", 0646, true}};
  for (const Case& c : cases) {
    if (c.someoneElses && geteuid() != 0) continue;  // only root can give a file away
    ASSERT_TRUE(WriteFile(kPlate, "old"));
    ASSERT_EQ(chmod(kPlate, c.mode), 0);
    if (c.someoneElses) {
      ASSERT_EQ(chown(kPlate, 65534, 65534), 0);
    }
    ASSERT_EQ(SaveRectAsPng(0, 10, 210, 76, kPlate, -1), 0) << c.why;
    EXPECT_EQ(ModeOf(kPlate), c.mode) << c.why;
    ASSERT_EQ(chmod(kPlate, 0644), 0);  // readable by us, who are not root: 0200 lets only root read
    EXPECT_EQ(ReadPng(kPlate).width, 210) << c.why << ": not replaced";
    ASSERT_EQ(unlink(kPlate), 0);
  }
  EXPECT_EQ(Joined(DotEntries(".")), "");
}

// Sets or clears the immutable flag; false when the file system or our rights do not allow it.
bool SetImmutable(const char* path, bool on) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return ok;
}

TEST_F(PngWrite, AnImmutableTargetIsLeftAlone) {
  ASSERT_TRUE(WriteFile(kPlate, "the last good plate"));
  if (!SetImmutable(kPlate, true)) {
    GTEST_SKIP() << "the immutable flag cannot be set here";
  }
  struct Unset {
    ~Unset() { SetImmutable(kPlate, false); }  // before the working directory is removed
  } unset;
  DrawPlate();
  EXPECT_EQ(SaveRectAsPng(0, 10, 210, 76, kPlate, -1), 0);
  EXPECT_EQ(ReadFile(kPlate), "the last good plate");
  EXPECT_EQ(Joined(DotEntries(".")), "");
}

// The write itself fails half way (the file size limit is hit, as under `ulimit -f`): the program goes
// on, the old file is untouched and no temporary file is left; the signal the limit raises is handled
// as the program had it before. Run in a child so the limit ends with it.
TEST_F(PngWrite, AWriteFailingHalfWayKeepsTheOldFile) {
  const std::string old = "the last good plate";
  ASSERT_TRUE(WriteFile(kPlate, old));
  FillWithNoise();  // the full buffer encodes to far more than the limit below
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    const int result = SaveRectAsPng(0, 0, 740, 160, kPlate, -1);
    struct sigaction now {};
    sigaction(SIGXFSZ, nullptr, &now);
    _exit(result != 0 ? 1 : now.sa_handler != SIG_DFL ? 3 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the save ended the program with signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the failed write was reported, 3: SIGXFSZ was left ignored";
  EXPECT_EQ(ReadFile(kPlate), old);
  EXPECT_EQ(Joined(DotEntries(".")), "");

  // Without the limit the same save goes through.
  ASSERT_EQ(SaveRectAsPng(0, 0, 740, 160, kPlate, -1), 0);
  EXPECT_EQ(ReadPng(kPlate).width, 740);
}

TEST(PngWriteWithoutKit, NeedsARunningKit) {
  TempWorkDir dir;
  HeadlessReset();
  EXPECT_EQ(SaveRectAsPng(0, 10, 210, 76, kPlate, -1), -1) << "before StartKit";
  ASSERT_EQ(RequestScreenMode(740, 160, 32, 60), 0);
  ASSERT_EQ(StartKit(), 0);
  ASSERT_EQ(ShutDownKit(), 0);
  EXPECT_EQ(SaveRectAsPng(0, 10, 210, 76, kPlate, -1), -1) << "after ShutDownKit";
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
