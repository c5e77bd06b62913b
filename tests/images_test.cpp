// images_test.cpp - the image loader: PngSuite, pixel values, bad files and handles.
//
// PngSuite (PNGSUITE_DIR, the project's copy in tests/data/pngsuite) is the decoder set: every file not
// starting with 'x' must load at the size its own IHDR gives, every x*.png must be refused. Pixels are checked where the stored value is known, and on
// a fixture written here with libpng. Bad files are built in a temporary folder from a valid fixture.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/kit.h"
#include "platform/kit_core.h"
#include "platform/trace.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

class Images : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessReset();
    ASSERT_EQ(StartKit(), 0);
  }
  void TearDown() override { ShutDownKit(); }
};

std::uint32_t BigEndian32(const std::string& bytes, size_t at) {
  std::uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

void PutBigEndian32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

// One PNG chunk with its length and a correct CRC.
std::string Chunk(const char* type, const std::string& data) {
  std::string out;
  PutBigEndian32(out, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  PutBigEndian32(out, static_cast<std::uint32_t>(
                          crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  return out;
}

const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

// The pixel at (x, y) of an image as cairo holds it: native 0xAARRGGBB, premultiplied.
std::uint32_t PixelAt(int handle, int x, int y) {
  cairo_surface_t* s = KitImage(handle);
  if (!s) return 0xdeadbeef;
  cairo_surface_flush(s);
  const unsigned char* row = cairo_image_surface_get_data(s) + static_cast<size_t>(y) * cairo_image_surface_get_stride(s);
  return reinterpret_cast<const std::uint32_t*>(row)[x];
}

// Writes a PNG with libpng, row y taken from rowAt(y); a palette of black and white for colour type 3.
template <typename RowAt>
bool WritePngRows(const std::string& path, int width, int height, int bitDepth, int colourType, RowAt rowAt) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, bitDepth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 2);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, rowAt(y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

// Writes an 8-bit RGBA PNG; pixels are straight (not premultiplied) RGBA bytes.
bool WriteRgbaPng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba) {
  return WritePngRows(path, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                      [&](int y) { return rgba.data() + static_cast<size_t>(y) * width * 4; });
}

// The PngSuite files the tests run, as listed in the copy's manifest (PNGSUITE_FILES), so a file missing
// from the folder is a failure rather than a case that quietly drops out.
std::vector<fs::path> PngSuiteFiles(bool corrupt) {
  std::vector<fs::path> files;
  std::ifstream manifest(PNGSUITE_FILES);
  for (std::string name; std::getline(manifest, name);)
    if (!name.empty() && (name[0] == 'x') == corrupt) files.push_back(fs::path(PNGSUITE_DIR) / name);
  return files;
}

// The manifest and the folder name the same files: none is missing, and none sits there untested.
TEST(PngSuiteCopy, FolderHoldsExactlyTheListedFiles) {
  std::vector<std::string> listed, present;
  for (bool corrupt : {false, true})
    for (const auto& path : PngSuiteFiles(corrupt)) listed.push_back(path.filename().string());
  ASSERT_FALSE(listed.empty()) << "no manifest at " << PNGSUITE_FILES;
  for (const auto& entry : fs::directory_iterator(PNGSUITE_DIR)) present.push_back(entry.path().filename().string());
  std::sort(listed.begin(), listed.end());
  std::sort(present.begin(), present.end());
  EXPECT_EQ(listed, present);
}

TEST_F(Images, EveryValidPngSuiteFileLoadsAtItsHeaderSize) {
  const auto files = PngSuiteFiles(false);
  ASSERT_FALSE(files.empty()) << "no PngSuite files in " << PNGSUITE_DIR;
  for (const auto& path : files) {
    const std::string bytes = ReadFile(path.string());
    ASSERT_GE(bytes.size(), 24u) << path;
    const int handle = LoadImageFile(path.c_str(), 0);
    ASSERT_GE(handle, 0) << path.filename() << " did not load";
    cairo_surface_t* s = KitImage(handle);
    ASSERT_NE(s, nullptr) << path.filename();
    EXPECT_EQ(cairo_image_surface_get_format(s), CAIRO_FORMAT_ARGB32) << path.filename();
    EXPECT_EQ(static_cast<std::uint32_t>(cairo_image_surface_get_width(s)), BigEndian32(bytes, 16)) << path.filename();
    EXPECT_EQ(static_cast<std::uint32_t>(cairo_image_surface_get_height(s)), BigEndian32(bytes, 20)) << path.filename();
  }
}

TEST_F(Images, EveryCorruptPngSuiteFileIsRefused) {
  const auto files = PngSuiteFiles(true);
  ASSERT_FALSE(files.empty()) << "no PngSuite x*.png files in " << PNGSUITE_DIR;
  for (const auto& path : files) EXPECT_EQ(LoadImageFile(path.c_str(), 0), -1) << path.filename() << " loaded";
}

// Each interlaced basi* file holds the same picture as its basn* twin, so they must decode alike.
TEST_F(Images, InterlacedFilesMatchTheirPlainTwins) {
  int pairs = 0;
  for (const auto& path : PngSuiteFiles(false)) {
    const std::string name = path.filename().string();
    if (name.rfind("basi", 0) != 0) continue;
    const fs::path twin = path.parent_path() / ("basn" + name.substr(4));
    const int a = LoadImageFile(path.c_str(), 0), b = LoadImageFile(twin.c_str(), 0);
    ASSERT_GE(a, 0) << name;
    ASSERT_GE(b, 0) << twin.filename();
    const int w = cairo_image_surface_get_width(KitImage(a)), h = cairo_image_surface_get_height(KitImage(a));
    int differing = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) differing += PixelAt(a, x, y) != PixelAt(b, x, y);
    EXPECT_EQ(differing, 0) << name << " differs from " << twin.filename();
    ++pairs;
  }
  EXPECT_GT(pairs, 0);
}

TEST_F(Images, PngSuitePixelsHaveTheirStoredValues) {
  struct Case {
    const char* file;
    int x, y;
    std::uint32_t argb;
    const char* why;
  };
  const Case cases[] = {
      {"basn0g01.png", 0, 0, 0xFFFFFFFF, "1-bit grey 1 is white"},
      {"basn0g01.png", 31, 0, 0xFF000000, "1-bit grey 0 is black"},
      {"basn0g16.png", 16, 16, 0xFFB0B0B0, "16-bit grey 0xB000 keeps its high byte"},
      {"tbwn0g16.png", 0, 0, 0x00000000, "16-bit grey equal to tRNS is fully transparent"},
      {"tbwn0g16.png", 16, 16, 0xFF9E9E9E, "16-bit grey 0x9E9E is opaque, R=G=B"},
      {"tbbn3p08.png", 0, 0, 0x00000000, "palette entry with tRNS alpha 0 (white) is 0 in every channel"},
      {"tbbn3p08.png", 16, 16, 0xFF9E9E9E, "opaque palette grey"},
      {"basn6a08.png", 0, 0, 0x00000000, "RGBA with alpha 0 is 0 in every channel"},
      {"basn6a08.png", 31, 0, 0xFFFF0008, "opaque RGBA as stored"},
      {"basn6a08.png", 16, 16, 0x83028300, "RGBA (4,255,0,131) premultiplied"},
      {"basn4a08.png", 16, 16, 0x833F3F3F, "grey 123 alpha 131 premultiplied"},
  };
  for (const Case& c : cases) {
    const std::string path = std::string(PNGSUITE_DIR) + "/" + c.file;
    const int handle = LoadImageFile(path.c_str(), 0);
    ASSERT_GE(handle, 0) << c.file;
    EXPECT_EQ(PixelAt(handle, c.x, c.y), c.argb)
        << c.file << " (" << c.x << "," << c.y << "): " << c.why;
  }
}

TEST_F(Images, FixturePixelsArePremultiplied) {
  TempWorkDir dir;
  // straight RGBA: opaque red, half-transparent (200,100,50,128), transparent with colour, opaque white
  const std::vector<unsigned char> rgba = {255, 0, 0, 255, 200, 100, 50, 128, 10, 20, 30, 0, 255, 255, 255, 255};
  const std::string name = "名前 plate.png";  // UTF-8 path passed through unchanged
  ASSERT_TRUE(WriteRgbaPng(name, 2, 2, rgba));
  const int handle = LoadImageFile(name.c_str(), 0);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(cairo_image_surface_get_width(KitImage(handle)), 2);
  EXPECT_EQ(cairo_image_surface_get_height(KitImage(handle)), 2);
  EXPECT_EQ(PixelAt(handle, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(handle, 1, 0), 0x80643219u);  // 200*128/255=100, 100->50, 50->25, rounded
  EXPECT_EQ(PixelAt(handle, 0, 1), 0x00000000u);
  EXPECT_EQ(PixelAt(handle, 1, 1), 0xFFFFFFFFu);
}

TEST_F(Images, BadFilesAreRefused) {
  TempWorkDir dir;
  // a valid 40x30 picture with varied pixels, so its IDAT is long enough to cut in the middle
  std::vector<unsigned char> rgba(40 * 30 * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
  ASSERT_TRUE(WriteRgbaPng("good.png", 40, 30, rgba));
  const std::string good = ReadFile("good.png");
  ASSERT_GE(LoadImageFile("good.png", 0), 0);
  const size_t iend = good.size() - 12;  // IEND is the last chunk: 4 length, 4 type, 4 CRC
  ASSERT_EQ(good.substr(iend + 4, 4), "IEND");

  auto ihdr = [](std::uint32_t w, std::uint32_t h) {
    std::string data;
    PutBigEndian32(data, w);
    PutBigEndian32(data, h);
    data += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
    return kSignature + Chunk("IHDR", data);
  };
  // a genuine picture one pixel wider than the kit accepts
  ASSERT_TRUE(WriteRgbaPng("wide.png", 8193, 1, std::vector<unsigned char>(8193 * 4, 0x7f)));
  const std::string wide = ReadFile("wide.png");
  std::string badIdatCrc = good;
  badIdatCrc[good.find("IDAT") + 10] ^= 0x01;  // a data byte of IDAT, so its CRC no longer matches

  struct Case {
    const char* name;
    std::string bytes;  // written to name; not written when empty and name is "missing.png"
  };
  const Case cases[] = {
      {"empty.png", ""},
      {"signature.png", kSignature},
      {"cut-in-ihdr.png", good.substr(0, 20)},
      {"cut-after-ihdr.png", good.substr(0, 33)},
      {"cut-in-idat.png", good.substr(0, (33 + iend) / 2)},
      {"cut-before-iend.png", good.substr(0, iend)},
      {"cut-in-iend.png", good.substr(0, good.size() - 2)},
      {"idat-crc.png", badIdatCrc},
      {"huge.png", ihdr(100000, 100000) + Chunk("IDAT", std::string(16, '\0')) + Chunk("IEND", "")},
      {"over-limit.png", wide},
      {"claims-more-than-file-holds.png", ihdr(8192, 8192) + good.substr(33)},
      {"garbage.png", std::string("this is not a picture at all \x01\x02\x03\xff\xfe", 34)},
      {"signature-then-garbage.png", kSignature + std::string(64, '\xa5')},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFile(c.name, c.bytes)) << c.name;
    EXPECT_EQ(LoadImageFile(c.name, 0), -1) << c.name << " loaded";
  }
  ASSERT_TRUE(fs::create_directory("folder.png"));
  EXPECT_EQ(LoadImageFile("folder.png", 0), -1) << "a folder";
  EXPECT_EQ(LoadImageFile("missing.png", 0), -1) << "a missing file";
  EXPECT_EQ(LoadImageFile("", 0), -1) << "an empty path";
  EXPECT_EQ(LoadImageFile(nullptr, 0), -1) << "a null path";
  // the loader is still sound after all that
  EXPECT_GE(LoadImageFile("good.png", 0), 0);
}

// A size from /proc/self/status in bytes ("VmPeak:", the most virtual memory this process has held so
// far, or "VmSize:", what it holds now); 0 when it cannot be read.
std::uint64_t StatusBytes(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == name) {
      std::uint64_t kib = 0;
      status >> kib;
      return kib * 1024;
    }
    status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return 0;
}
std::uint64_t PeakVirtualBytes() { return StatusBytes("VmPeak:"); }

// A chunk whose length claims far more than the file holds, up to the most a PNG allows (2 GiB - 1),
// must not make the loader reserve that much memory before finding the file short: libpng only warns
// about a chunk over its limit, and these kinds ahead of the image data are read into one buffer of
// their full length. Even untouched, such a buffer shows in the process's peak virtual size. A file that
// really holds a text chunk over that limit still loads.
TEST_F(Images, OverlongChunksReserveNoMemory) {
  TempWorkDir dir;
  std::string header;
  PutBigEndian32(header, 1);
  PutBigEndian32(header, 1);
  header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlace
  const std::string start = kSignature + Chunk("IHDR", header);
  const Bytef row[2] = {0, 0x7f};  // filter byte, one grey sample
  Bytef packed[64];
  uLongf packedSize = sizeof packed;
  ASSERT_EQ(compress(packed, &packedSize, row, sizeof row), Z_OK);
  const std::string rest =
      Chunk("IDAT", std::string(reinterpret_cast<const char*>(packed), packedSize)) + Chunk("IEND", "");
  ASSERT_TRUE(WriteFile("long-text.png", start + Chunk("tEXt", "Comment" + std::string(1, '\0') +
                                                                     std::string(9u << 20, 'x')) + rest));
  const int longText = LoadImageFile("long-text.png", 0);
  ASSERT_GE(longText, 0) << "a sound file with a 9 MiB text chunk";
  EXPECT_EQ(PixelAt(longText, 0, 0), 0xFF7F7F7Fu);

  constexpr std::uint64_t kAllowedGrowth = 256u << 20;
  for (const char* type : {"iTXt", "tEXt", "zTXt", "sPLT", "eXIf", "sCAL", "pCAL"}) {
    std::string bytes = start;
    PutBigEndian32(bytes, 0x7fffffff);
    bytes += std::string(type) + "some data but far from 2 GiB";
    const std::string name = std::string(type) + ".png";
    ASSERT_TRUE(WriteFile(name, bytes));
    const std::uint64_t before = PeakVirtualBytes();
    ASSERT_GT(before, 0u) << "no VmPeak in /proc/self/status";
    EXPECT_EQ(LoadImageFile(name.c_str(), 0), -1) << name;
    EXPECT_LT(PeakVirtualBytes() - before, kAllowedGrowth) << name << " made the loader reserve its claimed length";
  }
}

// A 1-bit palette PNG of width x height, every pixel index 0 (black): a large picture in a small file.
bool WriteBlankPalettePng(const std::string& path, int width, int height) {
  const std::vector<unsigned char> row(static_cast<size_t>(width + 7) / 8, 0);
  return WritePngRows(path, width, height, 1, PNG_COLOR_TYPE_PALETTE, [&](int) { return row.data(); });
}

// An 8 KB file can hold an 8192 x 8192 picture, 256 MiB once loaded: the loaded pictures together stay
// within the budget, and one that would pass it is refused before its memory is asked for. Shutting the
// kit down gives the budget back.
TEST_F(Images, LoadedPicturesStayWithinTheMemoryBudget) {
  TempWorkDir dir;
  ASSERT_TRUE(WriteBlankPalettePng("big.png", 8192, 8192));
  ASSERT_LT(fs::file_size("big.png"), 16u << 10);
  ASSERT_TRUE(WriteFile("tiny.png", TinyPng()));
  constexpr std::uint64_t kEach = std::uint64_t{8192} * 8192 * 4;

  const std::uint64_t before = StatusBytes("VmSize:");
  ASSERT_GT(before, 0u) << "no VmSize in /proc/self/status";
  std::uint64_t held = 0;
  int loaded = 0;
  for (int i = 0; i < 4; ++i) {
    const int handle = LoadImageFile("big.png", 0);
    if (handle < 0) continue;
    ++loaded;
    cairo_surface_t* s = KitImage(handle);
    held += static_cast<std::uint64_t>(cairo_image_surface_get_stride(s)) * cairo_image_surface_get_height(s);
  }
  EXPECT_EQ(loaded, static_cast<int>(kImageMemoryBudget / kEach));
  EXPECT_LE(held, kImageMemoryBudget);
  EXPECT_LT(PeakVirtualBytes() - before, kImageMemoryBudget + (64u << 20))
      << "a refused picture had its memory asked for";
  EXPECT_EQ(LoadImageFile("tiny.png", 0), -1) << "a picture past the budget, however small";

  ASSERT_EQ(ShutDownKit(), 0);
  ASSERT_EQ(StartKit(), 0);
  EXPECT_GE(LoadImageFile("tiny.png", 0), 0);
  EXPECT_GE(LoadImageFile("big.png", 0), 0);
}

// What this process has read so far, as the kernel counts it: bytes returned by read calls (rchar) and
// the number of those calls (syscr).
struct ReadCount {
  std::uint64_t bytes = 0, calls = 0;
};
ReadCount ReadsSoFar() {
  ReadCount count;
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") count.bytes = value;
    if (key == "syscr:") count.calls = value;
  }
  return count;
}

// A file that is no PNG, or whose chunks stop being chunks, is refused after its first bytes, however
// long it is: a file of zeros (what a failed copy leaves) once read as endless empty chunks. A file of
// many small chunks is read forward in blocks, not a read call per chunk.
TEST_F(Images, RefusalsReadOnlyTheFirstBytesAndWalksReadForward) {
  TempWorkDir dir;
  ASSERT_GT(ReadsSoFar().calls, 0u) << "no /proc/self/io";
  constexpr std::uintmax_t kZeros = 4u << 20;
  const std::string start = TinyPng().substr(0, 33);  // signature and IHDR
  std::string manyChunks = start;
  for (int i = 0; i < 20000; ++i) manyChunks += Chunk("prVt", "");
  manyChunks += TinyPng().substr(33);
  struct Case {
    const char* name;
    std::string head;       // followed by kZeros zero bytes when zeros is set
    bool zeros;
    bool loads;
    std::uint64_t maxBytes;  // read from the file, at most
    std::uint64_t maxCalls;  // read calls, at most
  };
  const Case cases[] = {
      {"zeros.png", "", true, false, 64u << 10, 16},
      {"signature-then-zeros.png", kSignature, true, false, 64u << 10, 16},
      {"header-then-zeros.png", start, true, false, 64u << 10, 16},
      // 240 KB of 12-byte chunks: the walk reads it in blocks, then libpng reads it once more
      {"many-small-chunks.png", manyChunks, false, true, 4 * manyChunks.size() + (64u << 10),
       4 * manyChunks.size() / 4096 + 64},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFile(c.name, c.head)) << c.name;
    if (c.zeros) fs::resize_file(c.name, c.head.size() + kZeros);  // sparse: no disk is written
    const ReadCount before = ReadsSoFar();
    const int handle = LoadImageFile(c.name, 0);
    const ReadCount after = ReadsSoFar();
    EXPECT_EQ(handle >= 0, c.loads) << c.name;
    EXPECT_LE(after.bytes - before.bytes, c.maxBytes) << c.name;
    EXPECT_LE(after.calls - before.calls, c.maxCalls) << c.name;
  }
}

TEST_F(Images, HandlesNameOnlyLoadedImages) {
  const std::string path = std::string(PNGSUITE_DIR) + "/basn2c08.png";
  const int a = LoadImageFile(path.c_str(), 0);
  const int b = LoadImageFile(path.c_str(), 0);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_NE(KitImage(a), KitImage(b));
  for (int bad : {-1, -2, INT_MIN, std::max(a, b) + 1, 1000000, INT_MAX})
    EXPECT_EQ(KitImage(bad), nullptr) << "handle " << bad;

  ASSERT_EQ(ShutDownKit(), 0);
  EXPECT_EQ(KitImage(a), nullptr);
  EXPECT_EQ(KitImage(b), nullptr);
  EXPECT_EQ(LoadImageFile(path.c_str(), 0), -1) << "loaded while the kit is not running";
  ASSERT_EQ(StartKit(), 0);
  EXPECT_EQ(KitImage(a), nullptr);
  EXPECT_GE(LoadImageFile(path.c_str(), 0), 0);
}

TEST(ImagesBeforeStart, LoadingNeedsARunningKit) {
  HeadlessReset();
  const std::string path = std::string(PNGSUITE_DIR) + "/basn2c08.png";
  EXPECT_EQ(LoadImageFile(path.c_str(), 0), -1);
  EXPECT_EQ(KitImage(0), nullptr);
}

TEST_F(Images, EachLoadIsReportedToTheTrace) {
  std::vector<std::string> seen;
  SetKitObserver(
      [](const KitCall& call, void* user) {
        auto* out = static_cast<std::vector<std::string>*>(user);
        out->push_back(std::string(call.op) + "|" + (call.text ? call.text : "<null>") + "|" +
                       std::to_string(call.argCount) + "|" + std::to_string(static_cast<int>(call.args[0])));
      },
      &seen);
  LoadImageFile("no such file.png", 0);
  SetKitObserver(nullptr, nullptr);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "LoadImageFile|no such file.png|1|0");
}

}  // namespace
