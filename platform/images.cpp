// images.cpp - PNG files decoded into images held by handle.
//
// LoadImageFile decodes a PNG of any kind (palette, grey at 1/2/4/8/16 bits, grey with alpha, RGB, RGBA,
// 16-bit channels, tRNS transparency, Adam7 interlace) into a cairo ARGB32 image surface: 8 bits per
// channel, premultiplied alpha, each pixel a native uint32 0xAARRGGBB. 16-bit channels keep their high
// byte; a tRNS colour becomes alpha 0. Pixels are taken as stored: no gamma or colour profile is applied.
//
// Promises: a file that is missing, not a regular file, not a PNG, corrupt (including a CRC error in a
// critical chunk, or an error after the image data), truncated, larger than kMaxSide on a side, or
// bigger than what is left of kImageMemoryBudget (kit.h) gives -1, with everything freed. The IHDR is
// checked before any pixel memory is allocated: the image must fit the side limit and the budget, and
// the file must be large enough to hold that much compressed data. Before libpng reads anything the
// file is walked: the signature first, then every chunk up to IEND must have a type of four letters and
// fit in the file, so no chunk length, however absurd, makes libpng reserve the memory it claims, and a
// file that is no PNG (a file of zeros left by a failed copy) costs the read of its first block.
// Loading needs a running kit.
//
// Handles are indices into one table, issued from 0 up; -1 and any index not issued name nothing. There
// is no freeing of a single image; FreeAllImages (called by ShutDownKit) empties the table.
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_core.h"
#include "platform/trace.h"

static std::vector<cairo_surface_t*> g_images;
// Bytes of pixels the images in the table hold together, kept within kImageMemoryBudget.
static std::uint64_t g_imageBytes = 0;

// Largest width or height accepted; 8192 x 8192 ARGB32 is 256 MiB.
static constexpr png_uint_32 kMaxSide = 8192;
// Largest buffer libpng may allocate for one ancillary chunk (text, profiles), decompressed.
static constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;
// Deflate cannot shrink data by more than about 1032:1 (a 258-byte match costs at least 2 bits), so a
// file of n bytes holds at most n * 1032 bytes of image data; a header claiming more is not honest.
static constexpr std::uint64_t kMaxDeflateRatio = 1032;

// Everything one decode owns, kept outside the function that calls setjmp so that what is set after
// setjmp is still known after a longjmp and can be freed.
struct PngDecode {
  FILE* file = nullptr;
  long long fileSize = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_bytepp rows = nullptr;
  cairo_surface_t* surface = nullptr;
};

static void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
static void PngWarn(png_structp, png_const_charp) {}

static void FreeDecode(PngDecode* d) {
  if (d->png) png_destroy_read_struct(&d->png, d->info ? &d->info : nullptr, nullptr);
  std::free(d->rows);
  if (d->surface) cairo_surface_destroy(d->surface);
  if (d->file) std::fclose(d->file);
  *d = PngDecode{};
}

// The file read forward in blocks by position (pread), so the stream libpng reads later is left at its
// start. A run of small chunks costs one read per block; a chunk larger than a block is stepped over.
struct BlockReader {
  int fd = -1;
  long long fileSize = 0;
  unsigned char block[4096];
  long long blockAt = 0;
  size_t blockLength = 0;

  // Copies the n bytes at offset `at` (n at most a block) into out; false past the end or on an error.
  bool Read(long long at, size_t n, unsigned char* out) {
    if (at < 0 || n > sizeof block || at + static_cast<long long>(n) > fileSize) return false;
    if (at < blockAt || at + static_cast<long long>(n) > blockAt + static_cast<long long>(blockLength)) {
      const size_t want = static_cast<size_t>(std::min<long long>(sizeof block, fileSize - at));
      size_t got = 0;
      while (got < want) {
        const ssize_t r = pread(fd, block + got, want - got, at + static_cast<long long>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
      }
      blockAt = at;
      blockLength = got;
      if (got < n) return false;
    }
    std::memcpy(out, block + (at - blockAt), n);
    return true;
  }
};

// A chunk type is four ASCII letters; libpng refuses any other.
static bool IsChunkType(const unsigned char* type) {
  for (int i = 0; i < 4; ++i)
    if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z'))) return false;
  return true;
}

// True when the file starts with the PNG signature and every chunk after it, up to IEND, has a proper
// type and fits in the file: its data and CRC end within it. libpng allocates a buffer of the length a
// text or other ancillary chunk claims before reading into it (a length over the chunk limit draws
// only a warning), so a short file claiming a chunk of up to 2 GiB would have it reserve that much, and
// read into it, before finding the file's end. Every file refused here (no signature, a bad chunk type,
// a length over 2^31 - 1, a chunk past the end, no IEND) libpng would refuse as well; refusing it here
// first changes no outcome, and a file that is no PNG costs one read of its first block.
static bool ChunksFitFile(int fd, long long fileSize) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  BlockReader file;
  file.fd = fd;
  file.fileSize = fileSize;
  unsigned char head[8];
  if (!file.Read(0, 8, head) || std::memcmp(head, kSignature, 8) != 0) return false;
  long long at = 8;
  for (;;) {
    if (!file.Read(at, 8, head)) return false;  // the file ends before IEND
    const long long length = (static_cast<long long>(head[0]) << 24) | (head[1] << 16) | (head[2] << 8) | head[3];
    if (length > 0x7fffffff || !IsChunkType(head + 4) || length + 12 > fileSize - at) return false;
    if (std::memcmp(head + 4, "IEND", 4) == 0) return true;
    at += 12 + length;
  }
}

// Premultiplies the RGBA bytes libpng wrote and stores each pixel as a native 0xAARRGGBB word.
static void RgbaToCairo(unsigned char* data, int stride, png_uint_32 width, png_uint_32 height) {
  for (png_uint_32 y = 0; y < height; ++y) {
    unsigned char* p = data + static_cast<size_t>(y) * stride;
    for (png_uint_32 x = 0; x < width; ++x, p += 4) {
      const unsigned a = p[3];
      unsigned c[3] = {p[0], p[1], p[2]};
      if (a != 255)
        for (unsigned& v : c) {
          const unsigned t = v * a + 0x80;  // v * a / 255, rounded
          v = ((t >> 8) + t) >> 8;
        }
      const std::uint32_t pixel = (a << 24) | (c[0] << 16) | (c[1] << 8) | c[2];
      std::memcpy(p, &pixel, 4);
    }
  }
}

// Decodes d->file into d->surface; true on success. On any libpng error libpng longjmps back here and
// the caller frees what d holds. No local here is changed after setjmp, and none has a destructor.
static bool DecodePng(PngDecode* d) {
  if (setjmp(png_jmpbuf(d->png))) return false;
  png_init_io(d->png, d->file);
  png_set_user_limits(d->png, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(d->png, kMaxChunkBytes);
  png_read_info(d->png, d->info);

  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(d->png, d->info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
  const std::uint64_t storedBits =
      static_cast<std::uint64_t>(width) * height * bitDepth * png_get_channels(d->png, d->info);
  if (storedBits / 8 > static_cast<std::uint64_t>(d->fileSize) * kMaxDeflateRatio) return false;
  // A small file can still hold a big picture (a 1-bit palette image of 8192 x 8192 packs into 8 KB);
  // the pictures loaded so far and this one together must fit the budget.
  const std::uint64_t pixelBytes =
      static_cast<std::uint64_t>(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(width))) * height;
  if (pixelBytes > kImageMemoryBudget - g_imageBytes) return false;

  // Ask for 8-bit RGBA whatever the file holds.
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(d->png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(d->png);
  if (png_get_valid(d->png, d->info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(d->png);
  if (bitDepth == 16) png_set_strip_16(d->png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(d->png);
  png_set_filler(d->png, 0xff, PNG_FILLER_AFTER);  // adds opaque alpha only where there is none
  png_set_interlace_handling(d->png);
  png_read_update_info(d->png, d->info);
  if (png_get_rowbytes(d->png, d->info) != static_cast<size_t>(width) * 4) return false;

  d->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
  if (cairo_surface_status(d->surface) != CAIRO_STATUS_SUCCESS) return false;
  cairo_surface_flush(d->surface);
  unsigned char* data = cairo_image_surface_get_data(d->surface);
  const int stride = cairo_image_surface_get_stride(d->surface);
  d->rows = static_cast<png_bytepp>(std::malloc(sizeof(png_bytep) * height));
  if (!d->rows) return false;
  for (png_uint_32 y = 0; y < height; ++y) d->rows[y] = data + static_cast<size_t>(y) * stride;

  png_read_image(d->png, d->rows);
  png_read_end(d->png, nullptr);  // errors after the image data count too

  RgbaToCairo(data, stride, width, height);
  cairo_surface_mark_dirty(d->surface);
  return true;
}

int LoadImageFile(const char* path, int mode) {
  KitTrace("LoadImageFile", path, mode);
  if (!path || !Kit().running) return -1;

  // Only regular files: a folder cannot be read and a FIFO or device could block or never end. The
  // check before fopen keeps fopen from waiting on a FIFO; the check after it is on what was opened.
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  PngDecode d;
  d.file = std::fopen(path, "rb");
  if (!d.file) return -1;
  if (fstat(fileno(d.file), &st) != 0 || !S_ISREG(st.st_mode)) {
    FreeDecode(&d);
    return -1;
  }
  d.fileSize = st.st_size;
  if (!ChunksFitFile(fileno(d.file), d.fileSize)) {
    FreeDecode(&d);
    return -1;
  }

  d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngWarn);
  if (d.png) d.info = png_create_info_struct(d.png);
  if (!d.info || !DecodePng(&d)) {
    FreeDecode(&d);
    return -1;
  }

  cairo_surface_t* surface = d.surface;
  d.surface = nullptr;  // the table owns it now
  FreeDecode(&d);
  g_images.push_back(surface);
  g_imageBytes += static_cast<std::uint64_t>(cairo_image_surface_get_stride(surface)) *
                  static_cast<std::uint64_t>(cairo_image_surface_get_height(surface));
  return static_cast<int>(g_images.size() - 1);
}

cairo_surface_t* KitImage(int handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= g_images.size()) return nullptr;
  return g_images[static_cast<size_t>(handle)];
}

void FreeAllImages() {
  for (cairo_surface_t* surface : g_images) cairo_surface_destroy(surface);
  g_images.clear();
  g_imageBytes = 0;
}
