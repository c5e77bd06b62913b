// fonts_test.cpp - fonts by face name, measuring and drawing: widths of lines, which face a name
// resolves to, weight, where ink lands on the back buffer, the outline edge, scaling, and that handles
// die with the kit. Uses the IPA fonts (fonts-ipafont-gothic, fonts-ipafont-mincho) installed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/kit.h"
#include "platform/kit_core.h"
#include "platform/trace.h"
#include "support/fixtures.h"

namespace {

const char kGothicCp932[] = "IPA\x83\x53\x83\x56\x83\x62\x83\x4E";        // IPAゴシック
const char kPGothicCp932[] = "IPA P\x83\x53\x83\x56\x83\x62\x83\x4E";     // IPA Pゴシック
const char kKanjiCp932[] = "\x8A\xBF";                                    // 漢

struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive bounds of covered pixels
  int pixels = 0;                                              // pixels with any coverage
  int black = 0;                                               // opaque pixels of colour 0, 0, 0
  int colour = 0;                                              // opaque pixels of exactly the asked colour
  bool any() const { return pixels > 0; }
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

Ink ReadInk(unsigned int colour = 0xFFFFFF) {
  cairo_surface_flush(Kit().backBuffer);
  const unsigned char* data = cairo_image_surface_get_data(Kit().backBuffer);
  const int stride = cairo_image_surface_get_stride(Kit().backBuffer);
  Ink ink;
  for (int y = 0; y < Kit().height; ++y)
    for (int x = 0; x < Kit().width; ++x) {
      const unsigned int p = *reinterpret_cast<const unsigned int*>(data + y * stride + x * 4);
      if ((p >> 24) == 0) continue;
      ++ink.pixels;
      if (x < ink.left) ink.left = x;
      if (x > ink.right) ink.right = x;
      if (y < ink.top) ink.top = y;
      if (y > ink.bottom) ink.bottom = y;
      if (p == 0xFF000000u) ++ink.black;
      if (p == (0xFF000000u | colour)) ++ink.colour;
    }
  return ink;
}

class FontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessReset();
    ASSERT_EQ(StartKit(), 0);
    ClearTarget(nullptr);
  }
  void TearDown() override {
    if (Kit().running) ShutDownKit();
  }
  static int Font(const char* face, int size = 20, int fontType = 0x22, int edge = -1, int thickness = 10) {
    return CreateFontToHandle(face, size, thickness, fontType, -1, edge, 0, -1);
  }
  static Ink DrawAndRead(int font, const char* text, int x = 10, int y = 10, double sx = 1, double sy = 1,
                         unsigned int colour = 0xFFFFFF) {
    ClearTarget(nullptr);
    EXPECT_EQ(DrawTextLineScaled(x, y, sx, sy, colour, font, text), 0);
    return ReadInk(colour);
  }
};

TEST_F(FontsTest, MeasuresTheLongestLineByAdvances) {
  const int font = Font("");
  ASSERT_GE(font, 0);
  const int abc = MeasureTextWidth(font, "ABC");
  EXPECT_GT(abc, 20);  // three half-width glyphs of a 20 px font
  const struct {
    const char* text;
    int expected;
  } cases[] = {
      {"", 0}, {"\n", 0}, {"\n\n\n", 0}, {"ABC", abc}, {"ABC\nA", abc}, {"A\nABC", abc}, {"ABC\n", abc},
  };
  for (const auto& c : cases) EXPECT_EQ(MeasureTextWidth(font, c.text), c.expected) << '"' << c.text << '"';

  // Plain text: "%d" is the two glyphs % and d, not a formatted number.
  const int percent = MeasureTextWidth(font, "%"), d = MeasureTextWidth(font, "d");
  EXPECT_NEAR(MeasureTextWidth(font, "%d"), percent + d, 1);
  EXPECT_GE(MeasureTextWidth(font, "%d%d%d"), 3 * (percent + d) - 1);

  // A double-byte kanji is one full-width glyph, about the font size; a width counted per byte or as
  // two missing glyphs would not be.
  EXPECT_NEAR(MeasureTextWidth(font, kKanjiCp932), 20, 2);
  EXPECT_NEAR(MeasureTextWidth(font, "\x8A\xBF\x8E\x9A"), 40, 3);  // 漢字

  EXPECT_EQ(MeasureTextWidth(font, nullptr), -1);
  EXPECT_EQ(MeasureTextWidth(font + 1, "ABC"), -1);
  EXPECT_EQ(MeasureTextWidth(-1, "ABC"), -1);
}

TEST_F(FontsTest, LongTextIsCutSafely) {
  const int font = Font("");
  const std::string line255(255, 'A');
  std::string longText;
  for (int i = 0; i < 2000; ++i) longText += kKanjiCp932;  // 4000 bytes on one line
  EXPECT_GT(MeasureTextWidth(font, line255.c_str()), 254 * 9);
  EXPECT_GT(MeasureTextWidth(font, longText.c_str()), 255 * 9);
  EXPECT_EQ(DrawTextLine(0, 0, 0xFFFFFF, font, longText.c_str()), 0);
  EXPECT_TRUE(ReadInk().any());
}

TEST_F(FontsTest, TheEditorsFontsCreateFromEveryFaceName) {
  const struct {
    int size, fontType, edge;
  } editorFonts[] = {{20, 0x23, 3}, {20, 0x22, -1}, {25, 0x22, -1}, {15, 0x22, -1}, {15, 0x22, -1}};
  const char* faces[] = {kGothicCp932, "IPAゴシック", "NoSuchFace", ""};
  std::vector<int> handles;
  for (const char* face : faces)
    for (const auto& f : editorFonts) {
      const int h = Font(face, f.size, f.fontType, f.edge);
      EXPECT_GE(h, 0) << face << " size " << f.size;
      for (int other : handles) EXPECT_NE(h, other);
      handles.push_back(h);
    }
  // A face no installed font bears still draws Japanese: its substitute covers the kit's code page.
  EXPECT_NEAR(MeasureTextWidth(Font("NoSuchFace"), kKanjiCp932), 20, 2);
}

TEST_F(FontsTest, FaceNamesInCp932AndUtf8ResolveToThatFace) {
  // IPA P Gothic is proportional, IPA Gothic is not: a run of narrow letters tells them apart.
  const char kNarrow[] = "iiiiiiiiii";
  const int proportional = MeasureTextWidth(Font("IPAPGothic"), kNarrow);
  const int fixed = MeasureTextWidth(Font("IPAGothic"), kNarrow);
  ASSERT_LT(proportional + 10, fixed);
  EXPECT_EQ(MeasureTextWidth(Font(kPGothicCp932), kNarrow), proportional);
  EXPECT_EQ(MeasureTextWidth(Font("IPA Pゴシック"), kNarrow), proportional);
  EXPECT_EQ(MeasureTextWidth(Font(kGothicCp932), kNarrow), fixed);
  EXPECT_EQ(MeasureTextWidth(Font(""), kNarrow), fixed);  // the default face
  // Pattern syntax in a name is part of the name, not a request: this is no face, so a substitute,
  // and in particular not IPA P Gothic at weight bold.
  EXPECT_NE(MeasureTextWidth(Font("IPAPGothic:bold"), kNarrow), proportional);
}

TEST_F(FontsTest, ThicknessTenInksMoreThanOne) {
  const int light = Font("", 20, 0x22, -1, 1), bold = Font("", 20, 0x22, -1, 10);
  const Ink thin = DrawAndRead(light, "\x8A\xBF\x8E\x9A" "ABC");
  const Ink thick = DrawAndRead(bold, "\x8A\xBF\x8E\x9A" "ABC");
  EXPECT_GT(thick.pixels, thin.pixels * 11 / 10);
}

TEST_F(FontsTest, DrawsInTheCellBelowAndRightOfThePoint) {
  const int font = Font("");
  const Ink ink = DrawAndRead(font, "ABC\x8A\xBF", 10, 10, 1, 1, PackColour(255, 40, 0));
  ASSERT_TRUE(ink.any());
  EXPECT_GE(ink.left, 10 - 2);  // nothing left of x
  EXPECT_LE(ink.left, 10 + 4);  // and it starts near x
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.bottom, 40);
  EXPECT_NEAR(ink.right + 1, 10 + MeasureTextWidth(font, "ABC\x8A\xBF"), 4);
  EXPECT_GT(ink.colour, 20) << "fully covered pixels are the colour, opaque";

  // A second line lies one line lower; a line feed alone draws nothing.
  const Ink two = DrawAndRead(font, "A\nA");
  const Ink one = DrawAndRead(font, "A");
  EXPECT_EQ(two.top, one.top);
  EXPECT_GT(two.bottom, one.bottom + 15);
  EXPECT_EQ(two.left, one.left);
  EXPECT_FALSE(DrawAndRead(font, "\n").any());
  EXPECT_FALSE(DrawAndRead(font, "").any());
}

TEST_F(FontsTest, BadArgumentsDrawNothing) {
  const int font = Font("");
  ClearTarget(nullptr);
  EXPECT_EQ(DrawTextLine(10, 10, 0xFFFFFF, font + 1, "ABC"), -1);
  EXPECT_EQ(DrawTextLine(10, 10, 0xFFFFFF, font, nullptr), -1);
  EXPECT_EQ(DrawTextLineScaled(10, 10, NAN, 1.0, 0xFFFFFF, font, "ABC"), -1);
  EXPECT_EQ(DrawTextLineScaled(10, 10, 1.0, 1e9, 0xFFFFFF, font, "ABC"), -1);
  EXPECT_EQ(DrawTextLineScaled(10, 10, 0.0, 1.0, 0xFFFFFF, font, "ABC"), 0);
  EXPECT_EQ(DrawTextLineScaled(10, 10, 1.0, 0.0, 0xFFFFFF, font, "ABC"), 0);
  EXPECT_FALSE(ReadInk().any());
  // None of that left the kit's drawing context unusable.
  EXPECT_EQ(cairo_status(Kit().cr), CAIRO_STATUS_SUCCESS);
  EXPECT_TRUE(DrawAndRead(font, "ABC").any());
}

TEST_F(FontsTest, EdgedFontDrawsABlackOutlineAroundTheFill) {
  const Ink plain = DrawAndRead(Font("", 20, 0x22, 3), "ABC");
  const Ink edged = DrawAndRead(Font("", 20, 0x23, 3), "ABC");
  EXPECT_EQ(plain.black, 0);
  EXPECT_GT(edged.black, 50);
  EXPECT_GT(edged.colour, 20) << "the light fill is drawn over the outline";
  EXPECT_NEAR(edged.left, plain.left - 3, 1);
  EXPECT_NEAR(edged.right, plain.right + 3, 1);
  EXPECT_NEAR(edged.top, plain.top - 3, 1);
  // Edge size -1 means a one-pixel outline.
  const Ink thin = DrawAndRead(Font("", 20, 0x23, -1), "ABC");
  EXPECT_NEAR(thin.left, plain.left - 1, 1);
  EXPECT_GT(thin.black, 0);
}

// Where the light fill and the black edge of each vertical stroke lie across a line drawn within the
// rows [rowsFrom, rowsTo): for each stroke, the centre of the light fill and the centre of all ink (the
// fill with its edge around it), in pixels, read over the middle rows of the fill, on a transparent
// buffer.
struct StrokeCentres {
  double fill, ink;
};
std::vector<StrokeCentres> ReadStrokeCentres(unsigned int colour, int rowsFrom, int rowsTo) {
  cairo_surface_flush(Kit().backBuffer);
  const unsigned char* data = cairo_image_surface_get_data(Kit().backBuffer);
  const int stride = cairo_image_surface_get_stride(Kit().backBuffer);
  const double light = static_cast<double>((colour >> 16) & 0xFF);
  auto pixel = [&](int x, int y) { return *reinterpret_cast<const unsigned int*>(data + y * stride + x * 4); };
  // Premultiplied over a transparent buffer with a black edge, red is the fill's coverage times its
  // red and alpha is the coverage of fill and edge together.
  auto fill = [&](int x, int y) { return ((pixel(x, y) >> 16) & 0xFF) / light; };
  auto ink = [&](int x, int y) { return (pixel(x, y) >> 24) / 255.0; };
  int top = rowsTo, bottom = -1;
  for (int y = rowsFrom; y < rowsTo; ++y)
    for (int x = 0; x < Kit().width; ++x)
      if (fill(x, y) > 0.5) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  std::vector<StrokeCentres> strokes;
  if (bottom < top) return strokes;
  const int from = top + (bottom - top + 1) / 3, to = bottom - (bottom - top + 1) / 3;
  double sumFill = 0, sumInk = 0, momentFill = 0, momentInk = 0;
  for (int x = 0; x <= Kit().width; ++x) {
    double f = 0, a = 0;
    for (int y = from; x < Kit().width && y <= to; ++y) {
      f += fill(x, y);
      a += ink(x, y);
    }
    if (a > 0) {
      sumFill += f;
      sumInk += a;
      momentFill += f * x;
      momentInk += a * x;
    } else if (sumInk > 0) {  // a gap ends a stroke
      strokes.push_back({sumFill > 0 ? momentFill / sumFill : -1.0, momentInk / sumInk});
      sumFill = sumInk = momentFill = momentInk = 0;
    }
  }
  return strokes;
}

TEST_F(FontsTest, EdgeLiesEvenlyAroundEachSqueezedStroke) {
  // A fixed-pitch face, whose advances are whole pixels, and a proportional one with fractional ones;
  // strokes of capital I, and of the full-width I, which the faces hint as they do kanji.
  const char* faces[] = {"IPAGothic", "IPAPGothic"};
  const char* lines[] = {"I  I  I  I  I  I  I  I  I  I",
                         "\x82\x68  \x82\x68  \x82\x68  \x82\x68  \x82\x68  \x82\x68"};
  const size_t strokeCounts[] = {10, 6};  // each apart from the next even at the smallest scale
  const unsigned int light = PackColour(250, 250, 250);
  for (const char* face : faces) {
    const int font = Font(face, 20, 0x23, 3);  // the name's font
    ASSERT_GE(font, 0);
    for (size_t line = 0; line < std::size(lines); ++line)
      for (double scale : EditorTextScales()) {  // the name's and the title's
        SCOPED_TRACE(testing::Message() << face << ", line " << line + 1 << ", scale " << scale);
        double worst = 0;
        std::string where;
        for (int repeat = 0; repeat < 3; ++repeat) {  // drawn, then made into a picture, then laid down
          ClearTarget(nullptr);
          ASSERT_EQ(DrawTextLineScaled(37, 41, scale, 1.0, light, font, lines[line]), 0);
          const std::vector<StrokeCentres> strokes = ReadStrokeCentres(light, 41 - 10, 41 + 40);
          ASSERT_EQ(strokes.size(), strokeCounts[line]);
          for (size_t i = 0; i < strokes.size(); ++i) {
            const double off = strokes[i].fill - strokes[i].ink;
            if (std::fabs(off) > std::fabs(worst)) {
              worst = off;
              where = "stroke " + std::to_string(i + 1) + " of drawing " + std::to_string(repeat + 1);
            }
          }
        }
        EXPECT_LE(std::fabs(worst), 0.25) << "the light core lies " << worst << " px off the edge's centre, " << where;
      }
  }
}

TEST_F(FontsTest, ScalingStretchesAroundTheLeftEdge) {
  const int font = Font("", 20, 0x22, -1);
  const Ink base = DrawAndRead(font, "ABCDEF");
  const struct {
    double sx, sy;
  } cases[] = {{0.5, 1.0}, {1.0, 2.0}, {1.5, 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.sx << " x " << c.sy);
    const Ink ink = DrawAndRead(font, "ABCDEF", 10, 10, c.sx, c.sy);
    EXPECT_NEAR(ink.width(), base.width() * c.sx, 2 + base.width() * c.sx * 0.1);
    EXPECT_NEAR(ink.height(), base.height() * c.sy, 2 + base.height() * c.sy * 0.1);
    EXPECT_NEAR(ink.left - 10, (base.left - 10) * c.sx, 1.5);
    EXPECT_NEAR(ink.top - 10, (base.top - 10) * c.sy, 1.5);
  }
}

TEST_F(FontsTest, ReportsEachCallToTheTrace) {
  std::vector<KitCall> calls;
  std::vector<std::string> texts;
  struct Sink {
    std::vector<KitCall>* calls;
    std::vector<std::string>* texts;
  } sink{&calls, &texts};
  SetKitObserver(
      [](const KitCall& call, void* user) {
        auto* s = static_cast<Sink*>(user);
        s->calls->push_back(call);
        s->texts->push_back(call.text ? call.text : "<null>");
      },
      &sink);
  const int font = CreateFontToHandle("NoSuchFace", 15, 10, 0x22, -1, -1, 0, -1);
  MeasureTextWidth(font, "%d");
  DrawTextLine(3, 4, 0x123456, font, "A");
  DrawTextLineScaled(5, 6, 0.5, 2.0, 0x654321, font, "B");
  SetKitObserver(nullptr, nullptr);

  const struct {
    const char* op;
    const char* text;
    std::vector<double> args;
  } expected[] = {
      {"CreateFontToHandle", "NoSuchFace", {15, 10, 0x22, -1, -1, 0, -1}},
      {"MeasureTextWidth", "%d", {double(font)}},
      {"DrawTextLine", "A", {3, 4, 0x123456, double(font)}},
      {"DrawTextLineScaled", "B", {5, 6, 0.5, 2.0, 0x654321, double(font)}},
  };
  ASSERT_EQ(calls.size(), std::size(expected));
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(expected[i].op);
    EXPECT_STREQ(calls[i].op, expected[i].op);
    EXPECT_EQ(texts[i], expected[i].text);
    EXPECT_EQ(std::vector<double>(calls[i].args, calls[i].args + calls[i].argCount), expected[i].args);
  }
}

TEST_F(FontsTest, FontsLiveOnlyWhileTheKitRuns) {
  EXPECT_EQ(CreateFontToHandle("", 20, 10, 0x22, -1, -1, 0, 5), -1) << "only -1 makes a font";
  EXPECT_EQ(CreateFontToHandle(nullptr, 20, 10, 0x22, -1, -1, 0, -1), -1);
  EXPECT_EQ(CreateFontToHandle("", 0, 10, 0x22, -1, -1, 0, -1), -1);
  const int font = Font("");
  ASSERT_GE(font, 0);
  ASSERT_EQ(ShutDownKit(), 0);
  EXPECT_EQ(MeasureTextWidth(font, "ABC"), -1);
  EXPECT_EQ(CreateFontToHandle("", 20, 10, 0x22, -1, -1, 0, -1), -1) << "not running";

  // After a new start the old handle still names nothing, though a new font exists.
  ASSERT_EQ(StartKit(), 0);
  const int fresh = Font("");
  ASSERT_GE(fresh, 0);
  EXPECT_NE(fresh, font);
  EXPECT_EQ(MeasureTextWidth(font, "ABC"), -1);
  EXPECT_EQ(DrawTextLine(10, 10, 0xFFFFFF, font, "ABC"), -1);
  EXPECT_GT(MeasureTextWidth(fresh, "ABC"), 0);
}

}  // namespace
