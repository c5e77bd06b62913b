// Drawings the kit repeats from its cache of finished pictures: a scaled, turned or mirrored image and a
// line of text drawn a second and third time (the second makes the picture, the third only lays it down)
// must give the pixels the first, direct drawing gave, to within one level of rounding, wherever they
// land and under alpha blending; and a picture must never outlive the image it was made from.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "support/fixtures.h"

namespace {

class DrawCacheTest : public RunningKit {
 protected:
  // A picture with soft alpha and colour changing across it (odd sizes make its centre a half pixel).
  static int GradientImage(int w, int h, double red) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, h);
    cairo_pattern_add_color_stop_rgba(g, 0, red, 0.2, 0.9, 1.0);
    cairo_pattern_add_color_stop_rgba(g, 0.6, 0.1, 0.9, 0.3, 0.5);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.9, 0.9, 0.1, 0.0);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, "gradient.png");
    cairo_surface_destroy(s);
    return LoadImageFile("gradient.png", 0);
  }

  // The back buffer after painting an opaque background and making the drawing at (x, y).
  static std::vector<std::uint32_t> DrawOnBackground(const std::function<void(int, int)>& draw, int x, int y) {
    ClearTarget(nullptr);
    PaintRectangle(0, 0, 740, 160, PackColour(90, 140, 200), 1);
    draw(x, y);
    std::vector<std::uint32_t> pixels(740 * 160);
    for (int py = 0; py < 160; ++py)
      for (int px = 0; px < 740; ++px) pixels[static_cast<size_t>(py) * 740 + px] = BufferPixel(px, py);
    return pixels;
  }

  // The first pixel at which `b`, read shifted by (dx, dy), differs from `a` by more than one level in a
  // channel (the rounding of a filtered picture stored at 8 bits); empty when none does.
  static std::string FirstDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int dx,
                                     int dy) {
    auto near = [](std::uint32_t p, std::uint32_t q) {
      for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>((p >> shift) & 255) - static_cast<int>((q >> shift) & 255)) > 1) return false;
      return true;
    };
    for (int y = std::max(0, -dy); y < std::min(160, 160 - dy); ++y)
      for (int x = std::max(0, -dx); x < std::min(740, 740 - dx); ++x) {
        const std::uint32_t pa = a[static_cast<size_t>(y) * 740 + x];
        const std::uint32_t pb = b[static_cast<size_t>(y + dy) * 740 + x + dx];
        if (!near(pa, pb)) {
          char text[96];
          std::snprintf(text, sizeof text, "at (%d, %d): direct %08X, repeated %08X", x, y, pa, pb);
          return text;
        }
      }
    return "";
  }

  TempWorkDir dir;
};

TEST_F(DrawCacheTest, RepeatedDrawingsGiveTheDirectPixels) {
  const int even = GradientImage(96, 40, 0.8);
  const int odd = GradientImage(37, 23, 0.8);
  const int edged = CreateFontToHandle("", 24, 10, 0x22, -1, 3, 0, -1);
  const int plain = CreateFontToHandle("", 17, 4, 0x22, -1, -1, 0, -1);
  const int nameFont = CreateFontToHandle("", 20, 10, 0x23, -1, 3, 0, -1);  // the editor's, with its edge
  ASSERT_GE(even, 0);
  ASSERT_GE(odd, 0);
  ASSERT_GE(edged, 0);
  ASSERT_GE(plain, 0);
  ASSERT_GE(nameFont, 0);
  const char* name = "Kenji \x96\xBC\x91\x4F";  // CP932: a name with two double-byte characters

  struct Case {
    std::string what;
    std::function<void(int, int)> draw;
  };
  std::vector<Case> cases = {
      {"an image at 0.7", [&](int x, int y) { DrawImageCentredScaled(x, y, 0.7, 0.0, even, 1, 0); }},
      {"an image at 1.3", [&](int x, int y) { DrawImageCentredScaled(x, y, 1.3, 0.0, even, 1, 0); }},
      {"an image turned", [&](int x, int y) { DrawImageCentredScaled(x, y, 0.9, 0.6, even, 1, 0); }},
      {"an image mirrored", [&](int x, int y) { DrawImageCentredScaled(x, y, 1.0, 0.0, even, 1, 1); }},
      {"an odd-sized image at 1", [&](int x, int y) { DrawImageCentredScaled(x, y, 1.0, 0.0, odd, 1, 0); }},
      {"an image drawn opaque", [&](int x, int y) { DrawImageCentredScaled(x, y, 0.7, 0.0, even, 0, 0); }},
      {"an image at 0.7 under blending",
       [&](int x, int y) {
         SelectBlendMode(1, 120);
         DrawImageCentredScaled(x, y, 0.7, 0.0, even, 1, 0);
         SelectBlendMode(0, 0);
       }},
      {"edged text squeezed", [&](int x, int y) { DrawTextLineScaled(x, y, 0.83, 1.0, 0xFAFAFA, edged, name); }},
      {"edged text", [&](int x, int y) { DrawTextLine(x, y, 0xFAFAFA, edged, name); }},
      {"plain text on two lines", [&](int x, int y) { DrawTextLine(x, y, 0x000000, plain, "Grand\nMaster"); }},
      {"edged text under blending",
       [&](int x, int y) {
         SelectBlendMode(1, 77);
         DrawTextLineScaled(x, y, 0.83, 1.0, 0xFAFAFA, edged, name);
         SelectBlendMode(0, 0);
       }},
      {"the name at 0.375 under blending",
       [&](int x, int y) {
         SelectBlendMode(1, 77);
         DrawTextLineScaled(x, y, 0.375, 1.0, 0xFAFAFA, nameFont, name);
         SelectBlendMode(0, 0);
       }},
  };
  // The name in its own font, with the edge, at every scale the editor draws a line at.
  for (double scale : EditorTextScales())
    cases.push_back({"the name at " + std::to_string(scale),
                     [&, scale](int x, int y) { DrawTextLineScaled(x, y, scale, 1.0, 0xFAFAFA, nameFont, name); }});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto direct = DrawOnBackground(c.draw, 200, 70);
    const auto making = DrawOnBackground(c.draw, 200, 70);
    const auto laid = DrawOnBackground(c.draw, 207, 73);  // moved by whole pixels
    EXPECT_EQ(FirstDifference(direct, making, 0, 0), "") << "the drawing that makes the picture";
    EXPECT_EQ(FirstDifference(direct, laid, 7, 3), "") << "the picture laid down elsewhere";
  }
}

TEST_F(DrawCacheTest, APictureDoesNotOutliveItsImage) {
  const int first = GradientImage(96, 40, 1.0);
  ASSERT_EQ(first, 0);
  auto draw = [](int image) {
    return DrawOnBackground([&](int x, int y) { DrawImageCentredScaled(x, y, 0.7, 0.0, image, 1, 0); }, 100, 80);
  };
  std::vector<std::uint32_t> old;
  for (int i = 0; i < 3; ++i) old = draw(first);  // the third is laid down from its picture
  ShutDownKit();
  ASSERT_EQ(StartKit(), 0);
  // The new image, another colour, has the old one's handle: every drawing of it must show it.
  const int second = GradientImage(96, 40, 0.0);
  ASSERT_EQ(second, first);
  const auto direct = draw(second);
  EXPECT_NE(FirstDifference(old, direct, 0, 0), "") << "the first drawing of the new image shows the old one";
  for (int i = 0; i < 2; ++i) EXPECT_EQ(FirstDifference(direct, draw(second), 0, 0), "") << "repeat " << i + 1;
}

}  // namespace
