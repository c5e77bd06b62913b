// png_write.cpp - saving a rectangle of the back buffer as a PNG file.
//
// SaveRectAsPng encodes columns x1..x2-1, rows y1..y2-1 of the back buffer with libpng: 8-bit RGBA
// (colour type 6), no interlace, rows top to bottom, each pixel unpremultiplied from cairo's native
// 0xAARRGGBB word. Only IHDR, IDAT and IEND are written, at zlib's default level, every row with filter
// type None; `compression` is accepted and ignored.
//
// Promises: the file is replaced whole or not at all. The PNG is built in memory, written to a fresh
// temporary file next to the target (".<name>.XXXXXX", six random letters and digits, so the rename
// stays on one file system), closed with its errors checked, then renamed over the target; on any
// failure (a full disk, a file-size limit) the temporary file is removed and an old target is left as it
// was. A target whose mode bits deny us writing is left alone before anything is written; one the system
// refuses to replace (immutable, a folder) is left alone by the failing rename. A replaced regular file
// keeps its permission bits. A new one is made as any file the program makes: the temporary file is
// created with 0666, so the system takes off the umask, or applies the folder's default ACL instead. A
// failed write is not reported: the call gives 0 once the rectangle was accepted and could be read.
//
// Limits: no fsync (this runs every frame; the rename alone keeps a half-written file from ever being
// seen under the target's name, though a power cut may lose the newest plate). A symbolic link at the
// target is replaced by the new file, not written through. The encoded file is kept in a buffer that
// grows to the largest file made so far and is reused, as is the row buffer: saves run only on the
// thread that runs the passes. The program has other threads (SDL's and the graphics driver's), so the
// umask, which is the whole process's, is never read or set here. The disposition of SIGXFSZ, the
// process's too, is changed for the length of the write only: a write past the file-size limit made by
// another thread in that moment fails instead of ending the program.
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_core.h"
#include "platform/trace.h"

namespace {

// The widest back buffer RequestScreenMode accepts, so the widest row SaveRectAsPng can be asked for.
constexpr int kMaxRowPixels = 8192;
unsigned char g_row[kMaxRowPixels * 4];

// The encoded file, grown as needed and kept between calls.
struct OutBuffer {
  unsigned char* data = nullptr;
  size_t size = 0, capacity = 0;
};
OutBuffer g_out;

void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarn(png_structp, png_const_charp) {}

void AppendToBuffer(png_structp png, png_bytep bytes, png_size_t length) {
  OutBuffer& out = g_out;
  if (length > out.capacity - out.size) {
    size_t capacity = out.capacity ? out.capacity : 64 * 1024;
    while (length > capacity - out.size) capacity *= 2;
    void* grown = std::realloc(out.data, capacity);
    if (!grown) png_error(png, "out of memory");
    out.data = static_cast<unsigned char*>(grown);
    out.capacity = capacity;
  }
  std::memcpy(out.data + out.size, bytes, length);
  out.size += length;
}

void FlushNothing(png_structp) {}

// One cairo pixel (premultiplied native 0xAARRGGBB) as straight R, G, B, A bytes.
inline void Unpremultiply(std::uint32_t pixel, unsigned char* rgba) {
  const unsigned a = pixel >> 24;
  unsigned c[3] = {(pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF};
  if (a == 0) {
    c[0] = c[1] = c[2] = 0;
  } else if (a != 255) {
    for (unsigned& v : c) {
      v = (v * 255 + a / 2) / a;  // v * 255 / a, rounded
      if (v > 255) v = 255;       // a colour above its alpha is not valid premultiplied data
    }
  }
  rgba[0] = static_cast<unsigned char>(c[0]);
  rgba[1] = static_cast<unsigned char>(c[1]);
  rgba[2] = static_cast<unsigned char>(c[2]);
  rgba[3] = static_cast<unsigned char>(a);
}

// What one encode owns, kept outside the function that calls setjmp so it can be freed after a longjmp.
struct PngEncode {
  png_structp png = nullptr;
  png_infop info = nullptr;
};

// Encodes the rectangle into g_out; true on success. On a libpng error libpng longjmps back here and the
// caller frees what e holds. No local here is changed after setjmp, and none has a destructor.
bool EncodeRect(PngEncode* e, const unsigned char* data, int stride, int x1, int y1, int width, int height) {
  if (setjmp(png_jmpbuf(e->png))) return false;
  g_out.size = 0;
  png_set_write_fn(e->png, nullptr, AppendToBuffer, FlushNothing);
  png_set_compression_level(e->png, Z_DEFAULT_COMPRESSION);
  // Every row unfiltered: the plate's flat colours and sharp text compress as well that way as with
  // the per-row choice among all five filters, in about half the time, and this runs every frame.
  png_set_filter(e->png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(e->png, e->info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(e->png, e->info);
  for (int y = 0; y < height; ++y) {
    const unsigned char* src = data + static_cast<size_t>(y1 + y) * stride + static_cast<size_t>(x1) * 4;
    for (int x = 0; x < width; ++x) {
      std::uint32_t pixel;
      std::memcpy(&pixel, src + static_cast<size_t>(x) * 4, 4);
      Unpremultiply(pixel, g_row + static_cast<size_t>(x) * 4);
    }
    png_write_row(e->png, g_row);
  }
  png_write_end(e->png, nullptr);
  return true;
}

bool InOurGroups(gid_t gid) {
  if (getegid() == gid) return true;
  gid_t small[64];
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> large;
  gid_t* groups = small;
  if (count > 64) {
    large.resize(static_cast<size_t>(count));
    groups = large.data();
  }
  const int got = getgroups(count, groups);
  for (int i = 0; i < got; ++i)
    if (groups[i] == gid) return true;
  return false;
}

// Whether the mode bits of an existing entry let us write it: the owner's bit when it is ours, else the
// group's when we are in its group, else everyone's. Judged from the bits alone, as root too.
bool ModeLetsUsWrite(const struct stat& st) {
  if (geteuid() == st.st_uid) return (st.st_mode & S_IWUSR) != 0;
  if (InOurGroups(st.st_gid)) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

bool WriteAll(int fd, const unsigned char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

// Makes a new file named `temp`, its last six characters first replaced by random letters and digits, and
// again until the name is free; gives its descriptor, or -1. Unlike mkostemp, which makes its file 0600,
// it makes the file as open makes any file: with `mode` less the umask, or as the folder's default ACL
// says.
int CreateFresh(char* temp, size_t length, mode_t mode) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  char* x = temp + length - 6;
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    for (int i = 0; i < 6; ++i) x[i] = kLetters[random[i] % (sizeof kLetters - 1)];
    const int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Puts bytes under fileName through a temporary file in the same folder; on any failure the temporary
// file is removed and whatever was at fileName stays. With `keep` the file gets the permission bits
// `mode`, those of the regular file it replaces; else it is made as any new file.
void ReplaceFile(const char* fileName, const unsigned char* bytes, size_t length, bool keep, mode_t mode) {
  // ".<name>.XXXXXX" beside the target; the name part is cut so the temporary name fits NAME_MAX.
  const char* slash = std::strrchr(fileName, '/');
  const size_t folderLength = slash ? static_cast<size_t>(slash - fileName) + 1 : 0;
  const char* base = fileName + folderLength;
  size_t baseLength = std::strlen(base);
  constexpr size_t kAffixes = 1 + 7;  // "." and ".XXXXXX"
  if (baseLength > NAME_MAX - kAffixes) baseLength = NAME_MAX - kAffixes;
  char temp[PATH_MAX + NAME_MAX + 1];
  if (folderLength + kAffixes + baseLength >= sizeof temp) return;
  char* p = temp;
  std::memcpy(p, fileName, folderLength);
  p += folderLength;
  *p++ = '.';
  std::memcpy(p, base, baseLength);
  p += baseLength;
  std::memcpy(p, ".XXXXXX", 8);

  const int fd = CreateFresh(temp, static_cast<size_t>(p + 7 - temp), keep ? 0600 : 0666);
  if (fd < 0) return;
  // The replaced file's bits whatever the umask. A file system that cannot hold them refuses; the file
  // is still good.
  if (keep) (void)fchmod(fd, mode);
  // Past a file-size limit (ulimit -f) a write raises SIGXFSZ, which would end the program; with it
  // ignored for the write, the write fails with EFBIG instead and is handled as a full disk is.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  const bool shielded = sigaction(SIGXFSZ, &ignore, &previous) == 0;
  const bool written = WriteAll(fd, bytes, length);
  if (shielded) sigaction(SIGXFSZ, &previous, nullptr);
  const bool closed = close(fd) == 0;
  if (!written || !closed || std::rename(temp, fileName) != 0) unlink(temp);
}

}  // namespace

int SaveRectAsPng(int x1, int y1, int x2, int y2, const char* fileName, int compression) {
  KitTrace("SaveRectAsPng", fileName, x1, y1, x2, y2, compression);
  const KitCore& k = Kit();
  if (!k.running || !k.backBuffer || !fileName || !*fileName) return -1;
  if (x1 < 0 || x1 >= x2 || x2 > k.width || y1 < 0 || y1 >= y2 || y2 > k.height) return -1;

  cairo_surface_t* surface = k.backBuffer;
  cairo_surface_flush(surface);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
    return -1;
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  if (!data || x2 > cairo_image_surface_get_width(surface) || y2 > cairo_image_surface_get_height(surface) ||
      x2 - x1 > kMaxRowPixels)
    return -1;

  // From here on the rectangle counts as taken: what goes wrong with the file is not reported.
  // The mode is judged before anything is written, so a read-only target costs no write.
  mode_t mode = 0;
  bool keepMode = false;
  struct stat st;
  if (lstat(fileName, &st) == 0) {
    if (!ModeLetsUsWrite(st)) return 0;  // read-only: left alone
    keepMode = S_ISREG(st.st_mode);
    mode = st.st_mode & 0777;
  }

  PngEncode e;
  e.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngWarn);
  if (e.png) e.info = png_create_info_struct(e.png);
  const bool encoded = e.info && EncodeRect(&e, data, stride, x1, y1, x2 - x1, y2 - y1);
  if (e.png) png_destroy_write_struct(&e.png, e.info ? &e.info : nullptr);
  if (encoded) ReplaceFile(fileName, g_out.data, g_out.size, keepMode, mode);
  return 0;
}
