// codepage.h - conversions between the kit's multibyte code page (CP932) and UTF-8.
//
// Text inside the kit is CP932 bytes; cairo and fontconfig take UTF-8, and typed text arrives as UTF-8.
// Promises:
//  - No heap allocation per call: the caller gives the output buffer and its size in bytes. The two
//    conversion descriptors are opened once, on first use, and reused (their state reset every call).
//  - The output is always ended by a zero byte and nothing is written at or past out[outSize]; with
//    outSize 0 (or a null out) nothing at all is written.
//  - Only whole characters are written: a character that does not fit ends the conversion there.
//  - A character the target cannot hold (an emoji in CP932, say) is dropped, and so is every invalid
//    byte and an incomplete character at the end of the input; the rest is converted.
//  - A null input converts as empty text.
// Limits: one thread (the kit's); CP932 as glibc iconv defines it (0x5C and 0x7E are backslash and
// tilde). Should the system lack the CP932 converter, only ASCII passes and the rest is dropped.
#pragma once

#include <cstddef>

// Zero-terminated CP932 text to UTF-8. Gives the number of bytes written before the zero.
size_t Cp932ToUtf8(const char* in, char* out, size_t outSize);
// The same for the inBytes bytes at in, which need not be followed by a zero (a line cut out of a
// longer text); they should hold no zero byte, as one would end the output's text early.
size_t Cp932BytesToUtf8(const char* in, size_t inBytes, char* out, size_t outSize);

// Zero-terminated UTF-8 text to CP932. Gives the number of bytes written before the zero.
size_t Utf8ToCp932(const char* in, char* out, size_t outSize);

// Bytes taken by the CP932 character that starts with this byte: 2 for a lead byte (0x81-0x9F,
// 0xE0-0xFC), else 1.
int Cp932CharBytes(unsigned char lead);

// Length of the well-formed UTF-8 sequence at p (at most `left` bytes are looked at), or 0 when the
// bytes there are not one (overlong forms, surrogates and values above U+10FFFF are not).
size_t Utf8SequenceBytes(const unsigned char* p, size_t left);

// True when the text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF)
// and holds at least one byte outside ASCII. False for null.
bool IsValidUtf8NonAscii(const char* text);
