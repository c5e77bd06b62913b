// codepage.cpp - CP932 <-> UTF-8 over glibc iconv, into caller buffers.
//
// Each direction has one iconv descriptor, opened on first use and kept for the life of the process;
// every call resets its state, converts as much as fits in outSize - 1 bytes and ends the text with a
// zero. iconv stops at a byte sequence it cannot convert (EILSEQ); we step over that one character (or
// the one invalid byte) and go on. It stops at a character that does not fit (E2BIG) having written only
// whole characters, and at an incomplete character at the end (EINVAL); both end the conversion.
#include "platform/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

static const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

static iconv_t Cp932ToUtf8Converter() {
  static const iconv_t cd = iconv_open("UTF-8", "CP932");
  return cd;
}

static iconv_t Utf8ToCp932Converter() {
  static const iconv_t cd = iconv_open("CP932", "UTF-8");
  return cd;
}

static bool IsCp932Trail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

static bool IsUtf8Continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

size_t Utf8SequenceBytes(const unsigned char* p, size_t left) {
  if (left == 0) return 0;
  const unsigned char b = p[0];
  if (b < 0x80) return 1;
  size_t n;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) low = 0xA0;   // overlong below U+0800
    if (b == 0xED) high = 0x9F;  // surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) low = 0x90;   // overlong below U+10000
    if (b == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (left < n || p[1] < low || p[1] > high) return 0;
  for (size_t i = 2; i < n; ++i)
    if (!IsUtf8Continuation(p[i])) return 0;
  return n;
}

// Bytes to step over at a CP932 sequence iconv refused: a whole two-byte character when the lead has a
// proper trail byte (so the trail is not shown as a character of its own), else the one bad byte.
static size_t SkipCp932(const unsigned char* p, size_t left) {
  return (left >= 2 && Cp932CharBytes(p[0]) == 2 && IsCp932Trail(p[1])) ? 2 : 1;
}

// Bytes to step over at a UTF-8 sequence iconv refused: a whole character CP932 cannot hold, or one
// invalid byte.
static size_t SkipUtf8(const unsigned char* p, size_t left) {
  const size_t n = Utf8SequenceBytes(p, left);
  return n ? n : 1;
}

// Without a converter only ASCII passes; every other character is dropped.
static size_t AsciiOnly(const unsigned char* in, size_t inBytes, char* out, size_t outSize,
                        size_t (*skip)(const unsigned char*, size_t)) {
  size_t written = 0;
  for (size_t i = 0; i < inBytes;) {
    if (in[i] < 0x80) {
      if (written + 1 >= outSize) break;
      out[written++] = static_cast<char>(in[i++]);
    } else {
      i += skip(in + i, inBytes - i);
    }
  }
  out[written] = '\0';
  return written;
}

static size_t Convert(iconv_t cd, const char* in, size_t inBytes, char* out, size_t outSize,
                      size_t (*skip)(const unsigned char*, size_t)) {
  if (!out || outSize == 0) return 0;
  out[0] = '\0';
  if (!in || inBytes == 0) return 0;
  if (cd == kNoConverter) return AsciiOnly(reinterpret_cast<const unsigned char*>(in), inBytes, out, outSize, skip);

  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in);  // iconv's interface is not const-correct; it only reads
  size_t srcLeft = inBytes;
  char* dst = out;
  size_t dstLeft = outSize - 1;  // room for the zero
  while (srcLeft > 0) {
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
    if (errno != EILSEQ) break;  // E2BIG: full; EINVAL: incomplete character at the end
    const size_t n = skip(reinterpret_cast<const unsigned char*>(src), srcLeft);
    src += n;
    srcLeft -= n;
  }
  *dst = '\0';
  return static_cast<size_t>(dst - out);
}

size_t Cp932BytesToUtf8(const char* in, size_t inBytes, char* out, size_t outSize) {
  return Convert(Cp932ToUtf8Converter(), in, inBytes, out, outSize, SkipCp932);
}

size_t Cp932ToUtf8(const char* in, char* out, size_t outSize) {
  return Cp932BytesToUtf8(in, in ? std::strlen(in) : 0, out, outSize);
}

size_t Utf8ToCp932(const char* in, char* out, size_t outSize) {
  return Convert(Utf8ToCp932Converter(), in, in ? std::strlen(in) : 0, out, outSize, SkipUtf8);
}

int Cp932CharBytes(unsigned char lead) { return ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) ? 2 : 1; }

bool IsValidUtf8NonAscii(const char* text) {
  if (!text) return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  size_t left = std::strlen(text);
  bool nonAscii = false;
  while (left > 0) {
    const size_t n = Utf8SequenceBytes(p, left);
    if (n == 0) return false;
    if (n > 1) nonAscii = true;
    p += n;
    left -= n;
  }
  return nonAscii;
}
