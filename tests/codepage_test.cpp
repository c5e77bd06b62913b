// codepage_test.cpp - the CP932 <-> UTF-8 conversions: what is converted, what is dropped, and that
// the output never passes the buffer given and is always zero-terminated.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/codepage.h"

namespace {

struct ConversionCase {
  const char* name;
  const char* in;
  size_t outSize;
  const char* expected;
};

// Converts into a buffer with guard bytes after outSize, checks the zero, the count and the guard.
template <typename Convert>
void CheckConversion(const ConversionCase& c, Convert convert) {
  SCOPED_TRACE(c.name);
  char buffer[64];
  ASSERT_LE(c.outSize + 8, sizeof buffer);
  std::memset(buffer, 'G', sizeof buffer);
  const size_t n = convert(c.in, buffer, c.outSize);
  EXPECT_EQ(n, std::strlen(c.expected));
  ASSERT_LT(n, c.outSize);
  EXPECT_EQ(buffer[n], '\0');
  EXPECT_EQ(std::string(buffer, n), std::string(c.expected));
  for (size_t i = c.outSize; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 'G') << "written past the size at " << i;
}

TEST(Cp932ToUtf8, ConvertsDropsAndCuts) {
  const ConversionCase cases[] = {
      {"ascii", "Name 123", 32, "Name 123"},
      {"empty", "", 32, ""},
      {"half-width katakana, one byte each", "\xB1\xB2", 32, "\xEF\xBD\xB1\xEF\xBD\xB2"},   // ｱｲ
      {"kanji, two bytes each", "\x8A\xBF\x8E\x9A", 32, "漢字"},
      {"0x5C and 0x7E stay backslash and tilde", "a\x5C" "b\x7E", 32, "a\\b~"},
      {"mixed", "A\x82\xA0" "B", 32, "AあB"},
      {"truncated lead byte at the end dropped", "AB\x82", 32, "AB"},
      {"undefined double-byte character dropped whole", "A\x85\x40" "B", 32, "AB"},
      {"lead without a trail keeps the next byte", "A\x82 B", 32, "A B"},
      {"byte no character starts with dropped", "A\xFF\x80" "B", 32, "AB"},
      {"buffer cut at a character boundary", "\x8A\xBF\x8E\x9A", 6, "漢"},  // 漢 is 3 bytes, 字 would need 3 more
      {"buffer too small for one character", "\x8A\xBF", 3, ""},
      {"buffer of one byte holds the zero", "ABC", 1, ""},
  };
  for (const ConversionCase& c : cases) CheckConversion(c, Cp932ToUtf8);
}

TEST(Utf8ToCp932, ConvertsDropsAndCuts) {
  const ConversionCase cases[] = {
      {"ascii", "Name 123", 32, "Name 123"},
      {"half-width katakana", "ｱｲ", 32, "\xB1\xB2"},
      {"kanji", "漢字", 32, "\x8A\xBF\x8E\x9A"},
      {"backslash and tilde", "a\\b~", 32, "a\x5C" "b\x7E"},
      {"emoji outside CP932 dropped", "A\xF0\x9F\x98\x80" "B", 32, "AB"},
      {"invalid byte dropped", "A\xFF" "B", 32, "AB"},
      {"surrogate form dropped", "A\xED\xA0\x80" "B", 32, "AB"},
      {"truncated sequence inside dropped", "A\xE6\xBC" "B", 32, "AB"},
      {"truncated sequence at the end dropped", "AB\xE6\xBC", 32, "AB"},
      {"buffer cut at a character boundary", "漢字", 4, "\x8A\xBF"},
      {"buffer too small for a double-byte character", "漢", 2, ""},
  };
  for (const ConversionCase& c : cases) CheckConversion(c, Utf8ToCp932);
}

TEST(Cp932Conversion, NullAndZeroSizeWriteSafely) {
  char buffer[4] = {'G', 'G', 'G', 'G'};
  EXPECT_EQ(Cp932ToUtf8("ABC", buffer, 0), 0u);
  EXPECT_EQ(Utf8ToCp932("ABC", buffer, 0), 0u);
  EXPECT_EQ(buffer[0], 'G');
  EXPECT_EQ(Cp932ToUtf8("ABC", nullptr, 4), 0u);
  EXPECT_EQ(Cp932ToUtf8(nullptr, buffer, 4), 0u);
  EXPECT_EQ(buffer[0], '\0');
  buffer[0] = 'G';
  EXPECT_EQ(Utf8ToCp932(nullptr, buffer, 4), 0u);
  EXPECT_EQ(buffer[0], '\0');
}

TEST(Cp932Conversion, BoundedInputStopsAtItsLength) {
  char out[16];
  // Two bytes of "漢字!" are one whole character; three would leave a lead byte cut off.
  EXPECT_EQ(std::string(out, Cp932BytesToUtf8("\x8A\xBF\x8E\x9A!", 2, out, sizeof out)), "漢");
  EXPECT_EQ(std::string(out, Cp932BytesToUtf8("\x8A\xBF\x8E\x9A!", 3, out, sizeof out)), "漢");
}

TEST(Cp932CharBytes, LeadBytesTakeTwo) {
  const struct {
    unsigned char lead;
    int bytes;
  } cases[] = {{0x00, 1}, {0x41, 1}, {0x5C, 1}, {0x7F, 1}, {0x80, 1}, {0x81, 2}, {0x9F, 2}, {0xA0, 1},
               {0xA1, 1}, {0xDF, 1}, {0xE0, 2}, {0xFC, 2}, {0xFD, 1}, {0xFF, 1}};
  for (const auto& c : cases) EXPECT_EQ(Cp932CharBytes(c.lead), c.bytes) << "lead 0x" << std::hex << int(c.lead);
}

TEST(IsValidUtf8NonAscii, AcceptsOnlyWellFormedNonAscii) {
  const struct {
    const char* text;
    bool expected;
  } cases[] = {
      {"", false},
      {"IPAGothic", false},                                        // plain ASCII: taken as CP932
      {"IPAゴシック", true},                                       // written on Linux
      {"IPA\x83\x53\x83\x56\x83\x62\x83\x4E", false},              // the same name in CP932
      {"\xC0\xAF", false},                                         // overlong '/'
      {"\xE0\x80\xAF", false},                                     // overlong, three bytes
      {"\xED\xA0\x80", false},                                     // surrogate
      {"\xF4\x90\x80\x80", false},                                 // above U+10FFFF
      {"\xE3\x81", false},                                         // cut short
      {"\xF0\x9F\x98\x80", true},                                  // emoji, four bytes
      {"\xB1\xB2", false},                                         // half-width katakana in CP932
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8NonAscii(c.text), c.expected) << c.text;
  EXPECT_FALSE(IsValidUtf8NonAscii(nullptr));
}

}  // namespace
