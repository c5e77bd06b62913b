// load_image_fuzz.cpp - libFuzzer target for the image loader (LoadImageFile).
//
// Each input is written to one file in a private folder and loaded. The folder is made in $TMPDIR when
// that is set (scripts/fuzz points it at a folder in /dev/shm that it removes afterwards, even after a
// crash, when this program cannot clean up), else in /dev/shm when there is one, so no disk is touched,
// else in /tmp. A picture that loads is then checked against what the loader promises: an ARGB32
// surface of the size its IHDR gives, a stride that holds a row, every colour channel at most its alpha
// (premultiplied); every byte of it is read, and it is drawn into the back buffer plain, opaque and
// scaled to fit, so a surface smaller than its size claims shows up under AddressSanitizer. A broken
// promise aborts, which libFuzzer reports as a crash.
//
// The system libpng carries no coverage instrumentation, so libFuzzer sees only our own branches. To
// still tell inputs apart by what libpng was given, each run also sets features of its own (libFuzzer's
// extra counters): each pair of neighbouring chunk types, each chunk type with the outcome, and the
// header's colour type, bit depth and interlace with the outcome and the size's order of magnitude.
//
// libpng refuses a critical chunk whose CRC does not match, so most mutations of a chunk would end at
// its CRC. The custom mutator below therefore mends the CRC of every chunk after libFuzzer's own
// mutation, in seven mutations of eight; the eighth keeps them as mutated so the CRC checks stay covered.
//
// The headless kit is started once; after each input every image is freed, so memory does not grow
// across inputs and libFuzzer's leak check sees each input's allocations alone. At start the loader is
// also given the folder itself and a FIFO, which must be refused at once (a FIFO must never block).
#include <sys/stat.h>
#include <unistd.h>

#include <cairo.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/headless.h"
#include "platform/kit.h"
#include "platform/kit_core.h"

namespace {

// The back buffer: small, so drawing stays cheap; the scaled draw still samples the whole picture.
constexpr int kBufferWidth = 64, kBufferHeight = 48;

std::string g_folder, g_input;

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "load_image_fuzz: %s\n", what);
  std::abort();
}

void RemoveFolder() {
  if (!g_input.empty()) unlink(g_input.c_str());
  if (!g_folder.empty()) rmdir(g_folder.c_str());
}

bool IsWritableFolder(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode) && access(path, W_OK | X_OK) == 0;
}

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

bool WriteInput(const std::uint8_t* data, size_t size) {
  FILE* f = std::fopen(g_input.c_str(), "wb");
  if (!f) return false;
  const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && written;
}

// Extra coverage features, cleared by libFuzzer before each run.
constexpr size_t kFeatures = 1 << 12;
__attribute__((used, section("__libfuzzer_extra_counters"))) std::uint8_t g_features[kFeatures];

void Feature(std::uint64_t key) {
  key *= 0x9E3779B97F4A7C15ull;  // spread neighbouring keys over the table
  std::uint8_t& counter = g_features[(key >> 40) % kFeatures];
  if (counter < 255) ++counter;
}

int Magnitude(std::uint32_t v) {
  int bits = 0;
  while (v) v >>= 1, ++bits;
  return bits;
}

// Sets the features of one input and its outcome (loaded or refused).
void NoteFeatures(const std::uint8_t* data, size_t size, bool loaded) {
  if (size >= 33 && BigEndian32(data + 8) == 13 && std::memcmp(data + 12, "IHDR", 4) == 0)
    Feature((1ull << 32) | (std::uint64_t{data[24]} << 16) | (std::uint64_t{data[25]} << 8) |
            (std::uint64_t{data[28]} << 1) | loaded);
  if (size >= 24)
    Feature((2ull << 32) | (Magnitude(BigEndian32(data + 16)) << 8) | (Magnitude(BigEndian32(data + 20)) << 1) | loaded);
  std::uint32_t previous = 0;
  for (size_t at = 8; at <= size && size - at >= 12;) {
    const std::uint32_t length = BigEndian32(data + at);
    const std::uint32_t type = BigEndian32(data + at + 4);
    Feature((3ull << 32) ^ (std::uint64_t{previous} << 16) ^ type);
    Feature((4ull << 32) ^ (std::uint64_t{type} << 1) ^ loaded);
    previous = type;
    if (length > size - at - 12) break;
    at += 12 + static_cast<size_t>(length);
  }
}

// Recomputes the CRC of each whole chunk after the 8-byte signature, up to the first chunk that runs
// past the end.
void MendChunkCrcs(std::uint8_t* data, size_t size) {
  size_t at = 8;
  while (at <= size && size - at >= 12) {
    const std::uint32_t length = BigEndian32(data + at);
    if (length > size - at - 12) break;
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, data + at + 4, length + 4));
    std::uint8_t* out = data + at + 8 + length;
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    at += 12 + static_cast<size_t>(length);
  }
}

// Checks the loaded picture against the loader's promises and reads and draws all of it.
void TouchPicture(int handle, const std::uint8_t* data, size_t size) {
  cairo_surface_t* s = KitImage(handle);
  if (!s) Broken("a handle that was given names no image");
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) Broken("the image surface is in an error state");
  if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) Broken("the image is not ARGB32");
  // Only a PNG loads, and a PNG starts with the signature and the IHDR chunk: width at 16, height at 20.
  if (size < 24) Broken("a file too short to hold an IHDR loaded");
  const int width = cairo_image_surface_get_width(s), height = cairo_image_surface_get_height(s);
  if (static_cast<std::uint32_t>(width) != BigEndian32(data + 16) ||
      static_cast<std::uint32_t>(height) != BigEndian32(data + 20))
    Broken("the image's size is not the size its IHDR gives");
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) Broken("the image's size is out of range");
  const int stride = cairo_image_surface_get_stride(s);
  if (stride < width * 4) Broken("the image's stride does not hold a row");

  cairo_surface_flush(s);
  const unsigned char* pixels = cairo_image_surface_get_data(s);
  if (!pixels) Broken("the image has no pixels");
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = pixels + static_cast<size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      std::uint32_t p;
      std::memcpy(&p, row + static_cast<size_t>(x) * 4, 4);
      const std::uint32_t a = p >> 24;
      if (((p >> 16) & 0xff) > a || ((p >> 8) & 0xff) > a || (p & 0xff) > a)
        Broken("a colour channel is above its alpha (not premultiplied)");
    }
  }

  ClearTarget(nullptr);
  if (DrawImageAt(0, 0, handle, 1) != 0 || DrawImageAt(0, 0, handle, 0) != 0) Broken("drawing the image failed");
  const double scale = std::min(static_cast<double>(kBufferWidth) / width, static_cast<double>(kBufferHeight) / height);
  if (DrawImageCentredScaled(kBufferWidth / 2, kBufferHeight / 2, scale, 0.0, handle, 1, 0) != 0)
    Broken("drawing the image scaled failed");
  if (cairo_status(Kit().cr) != CAIRO_STATUS_SUCCESS) Broken("drawing the image put the back buffer in an error state");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = tmp && *tmp ? tmp : IsWritableFolder("/dev/shm") ? "/dev/shm" : "/tmp";
  std::string pattern = base + "/load_image_fuzz.XXXXXX";
  if (!mkdtemp(pattern.data())) Broken("cannot make a private temporary folder");
  g_folder = pattern;
  g_input = g_folder + "/input.png";
  std::atexit(RemoveFolder);

  HeadlessReset();
  if (RequestScreenMode(kBufferWidth, kBufferHeight, 32, 60) != 0 || StartKit() != 0) Broken("the kit did not start");

  // Not regular files: refused, and the FIFO without waiting for a writer.
  if (LoadImageFile(g_folder.c_str(), 0) != -1) Broken("a folder loaded");
  const std::string fifo = g_folder + "/fifo.png";
  if (mkfifo(fifo.c_str(), 0600) == 0) {
    const int handle = LoadImageFile(fifo.c_str(), 0);
    unlink(fifo.c_str());
    if (handle != -1) Broken("a FIFO loaded");
  }
  return 0;
}

extern "C" size_t LLVMFuzzerMutate(std::uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(std::uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, maxSize);
  if (seed % 8 != 0 && size >= 8) MendChunkCrcs(data, size);
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (!WriteInput(data, size)) Broken("cannot write the input file");
  const int handle = LoadImageFile(g_input.c_str(), 0);
  if (handle >= 0) {
    if (handle != 0) Broken("the first image after freeing all is not handle 0");
    TouchPicture(handle, data, size);
  } else if (handle != -1) {
    Broken("a failed load gave a value other than -1");
  } else if (KitImage(0) != nullptr) {
    Broken("a failed load left an image behind");
  }
  NoteFeatures(data, size, handle >= 0);
  FreeAllImages();
  return 0;
}
