// Drawing into the back buffer: images at integer positions through their alpha and clipped, images
// centred and scaled, filled boxes, and anti-aliased rounded rectangles at float corners, read back
// from the buffer's pixels (premultiplied 0xAARRGGBB); triangles; and what the alpha blend mode does to
// each kind of drawing.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/headless.h"
#include "platform/kit.h"
#include "support/fixtures.h"

namespace {

int g_solid = -1;  // an opaque white picture, for drawings that take no captures

class Shapes : public RunningKit {
 protected:
  static std::uint32_t Pixel(int x, int y) { return BufferPixel(x, y); }
  static int Alpha(int x, int y) { return static_cast<int>(Pixel(x, y) >> 24); }
  // A w x h picture, opaque in one colour, loaded as an image.
  static int SolidImage(int w, int h, std::uint32_t argb) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgba(cr, ((argb >> 16) & 255) / 255.0, ((argb >> 8) & 255) / 255.0, (argb & 255) / 255.0,
                          (argb >> 24) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, "solid.png");
    cairo_surface_destroy(s);
    return LoadImageFile("solid.png", 0);
  }
  TempWorkDir dir;
};

TEST_F(Shapes, ImagesAreBlendedThroughAlphaAndClipped) {
  ASSERT_TRUE(WriteFile("tiny.png", TinyPng()));  // an opaque red pixel, then a half-transparent blue one
  const int tiny = LoadImageFile("tiny.png", 0);
  ASSERT_GE(tiny, 0);

  PaintRectangle(0, 0, 740, 160, PackColour(0, 255, 0), 1);
  EXPECT_EQ(DrawImageAt(10, 5, tiny, 1), 0);
  EXPECT_EQ(Pixel(10, 5), 0xFFFF0000u);
  const std::uint32_t mixed = Pixel(11, 5);  // half blue over green
  EXPECT_EQ(mixed >> 24, 0xFFu);
  EXPECT_NEAR(int((mixed >> 8) & 255), 127, 2);
  EXPECT_NEAR(int(mixed & 255), 128, 2);
  EXPECT_EQ(Pixel(12, 5), 0xFF00FF00u) << "nothing beyond the image";

  // Left of the window's edge the image is cut off; at the far corner only its first pixel shows.
  ClearTarget(nullptr);
  EXPECT_EQ(DrawImageAt(-1, 0, tiny, 1), 0);
  EXPECT_NEAR(Alpha(0, 0), 128, 2) << "the second pixel lands on column 0";
  EXPECT_EQ(Alpha(1, 0), 0);
  EXPECT_EQ(DrawImageAt(739, 159, tiny, 1), 0);
  EXPECT_EQ(Pixel(739, 159), 0xFFFF0000u);
  EXPECT_EQ(DrawImageAt(-100000, 100000, tiny, 1), 0);

  const int bad[] = {-1, 9999, tiny + 1};
  for (int handle : bad) {
    EXPECT_EQ(DrawImageAt(0, 0, handle, 1), -1) << handle;
    EXPECT_EQ(DrawImageCentredScaled(0, 0, 1.0, 0.0, handle, 1, 0), -1) << handle;
  }
}

TEST_F(Shapes, CentredScaledImageCoversScaleTimesItsSize) {
  const int image = SolidImage(20, 10, 0xFF00FF00u);
  ASSERT_GE(image, 0);
  // 0.7 of 20 x 10 is 14 x 7 about (100, 50): columns 93..106, rows 46.5..53.5.
  EXPECT_EQ(DrawImageCentredScaled(100, 50, 0.7, 0.0, image, 1, 0), 0);
  EXPECT_EQ(Alpha(93, 50), 255);
  EXPECT_EQ(Alpha(106, 50), 255);
  EXPECT_EQ(Alpha(92, 50), 0);
  EXPECT_EQ(Alpha(107, 50), 0);
  EXPECT_EQ(Alpha(100, 47), 255);
  EXPECT_EQ(Alpha(100, 52), 255);
  EXPECT_NEAR(Alpha(100, 46), 128, 40) << "half a row covered";
  EXPECT_EQ(Alpha(100, 45), 0);
  EXPECT_EQ(Alpha(100, 54), 0);
  EXPECT_EQ(Pixel(100, 50), 0xFF00FF00u);

  // Turned a quarter about its centre it stands upright: 7 wide and 14 high.
  ClearTarget(nullptr);
  DrawImageCentredScaled(100, 50, 0.7, M_PI / 2, image, 1, 0);
  EXPECT_EQ(Alpha(100, 44), 255);
  EXPECT_EQ(Alpha(95, 50), 0);
  EXPECT_EQ(DrawImageCentredScaled(100, 50, NAN, 0.0, image, 1, 0), -1);
  EXPECT_EQ(DrawImageCentredScaled(100, 50, 0.0, 0.0, image, 1, 0), 0);
}

TEST_F(Shapes, BoxesCoverWholePixels) {
  EXPECT_EQ(PaintRectangle(0, 0, 740, 160, PackColour(200, 200, 200), 1), 0);
  EXPECT_EQ(Pixel(0, 0), 0xFFC8C8C8u);
  EXPECT_EQ(Pixel(739, 159), 0xFFC8C8C8u);

  ClearTarget(nullptr);
  PaintRectangle(10, 10, 12, 13, PackColour(1, 2, 3), 1);
  int covered = 0;
  for (int y = 8; y < 16; ++y)
    for (int x = 8; x < 16; ++x) covered += Pixel(x, y) == 0xFF010203u ? 1 : (Pixel(x, y) == 0 ? 0 : 100);
  EXPECT_EQ(covered, 6) << "columns 10 and 11, rows 10 to 12, and nothing half";
}

TEST_F(Shapes, RoundedRectanglesAreSmoothRoundedAndClipped) {
  // The Save button's backing runs past the right edge: what lies inside the buffer is drawn.
  EXPECT_EQ(FillRoundRectSmooth(665.0f, 100.0f, 745.0f, 150.0f, 5.0f, 5.0f, 4, PackColour(50, 50, 50), 1, 1.0f), 0);
  EXPECT_EQ(Pixel(739, 125), 0xFF323232u);
  EXPECT_EQ(Pixel(700, 100), 0xFF323232u) << "top row";
  EXPECT_EQ(Pixel(700, 149), 0xFF323232u) << "bottom row";
  EXPECT_EQ(Alpha(700, 99), 0);
  EXPECT_EQ(Alpha(700, 150), 0);
  EXPECT_EQ(Pixel(665, 125), 0xFF323232u) << "left column";
  EXPECT_LT(Alpha(665, 100), 128) << "the corner is cut round";
  EXPECT_EQ(Alpha(739, 100), 255) << "the right corners lie beyond the buffer";

  // Float corners give partly covered edge pixels.
  ClearTarget(nullptr);
  FillRoundRectSmooth(10.5f, 10.0f, 40.5f, 30.0f, 2.0f, 2.0f, 4, PackColour(255, 255, 255), 1, 1.0f);
  EXPECT_NEAR(Alpha(10, 20), 128, 3);
  EXPECT_EQ(Alpha(11, 20), 255);
  EXPECT_NEAR(Alpha(40, 20), 128, 3);
  EXPECT_EQ(Alpha(41, 20), 0);

  // Outlined: the inside stays clear.
  ClearTarget(nullptr);
  FillRoundRectSmooth(10.0f, 10.0f, 50.0f, 50.0f, 5.0f, 5.0f, 4, PackColour(255, 255, 255), 0, 2.0f);
  EXPECT_EQ(Alpha(30, 30), 0);
  EXPECT_GT(Alpha(30, 10), 0);

  EXPECT_EQ(FillRoundRectSmooth(NAN, 0.0f, 10.0f, 10.0f, 2.0f, 2.0f, 4, 0, 1, 1.0f), -1);
  FillRoundRectSmooth(-1e9f, -1e9f, 1e9f, 1e9f, 5.0f, 5.0f, 4, PackColour(9, 9, 9), 1, 1.0f);
  EXPECT_EQ(Pixel(370, 80), 0xFF090909u) << "a huge shape is clipped, and later drawing still works";
}

TEST_F(Shapes, TrianglesAreFilledSmoothAtFloatCorners) {
  // The selector's left arrow: (615, 18), (615, 32), (604, 25).
  EXPECT_EQ(FillTriangleSmooth(615, 18, 615, 32, 604, 25, PackColour(250, 250, 250), 1, 1.0f), 0);
  EXPECT_EQ(Pixel(612, 25), 0xFFFAFAFAu) << "inside";
  EXPECT_EQ(Alpha(616, 25), 0) << "right of the upright side";
  EXPECT_EQ(Alpha(603, 25), 0) << "left of the tip";
  EXPECT_EQ(Alpha(614, 16), 0) << "above";
  const int edge = Alpha(609, 21);  // on the slanted side: partly covered
  EXPECT_GT(edge, 0);
  EXPECT_LT(edge, 255);

  ClearTarget(nullptr);
  FillTriangleSmooth(10, 10, 50, 10, 30, 50, PackColour(255, 255, 255), 0, 2.0f);
  EXPECT_EQ(Alpha(30, 20), 0) << "an outline leaves the inside clear";
  EXPECT_GT(Alpha(30, 10), 0);
  EXPECT_EQ(FillTriangleSmooth(0, 0, NAN, 0, 5, 5, 0, 1, 1.0f), -1);
}

TEST_F(Shapes, AlphaBlendLaysEveryDrawingOverWithTheOpacity) {
  ASSERT_TRUE(WriteFile("tiny.png", TinyPng()));
  const int tiny = LoadImageFile("tiny.png", 0);
  const int font = CreateFontToHandle("IPAGothic", 20, 2, 2, -1, -1, 0, -1);
  g_solid = SolidImage(4, 4, 0xFFFFFFFFu);
  ASSERT_GE(tiny, 0);
  ASSERT_GE(g_solid, 0);
  ASSERT_GE(font, 0);
  const unsigned white = PackColour(255, 255, 255);
  // Each row draws one kind of thing in white or red over a grey ground at opacity 51/255 = 0.2.
  struct Case {
    const char* what;
    int (*draw)(int image, int font);
    int x, y;     // a pixel the drawing covers fully
    int expect;   // its red channel: 100 + (drawn - 100) * 0.2
  } cases[] = {
      {"box", [](int, int) { return PaintRectangle(10, 10, 20, 20, PackColour(255, 255, 255), 1); }, 15, 15, 131},
      {"rounded rectangle",
       [](int, int) { return FillRoundRectSmooth(10, 10, 40, 40, 5, 5, 4, PackColour(255, 255, 255), 1, 1); }, 25, 25,
       131},
      {"triangle", [](int, int) { return FillTriangleSmooth(10, 10, 40, 10, 10, 40, PackColour(255, 255, 255), 1, 1); },
       15, 15, 131},
      {"image", [](int image, int) { return DrawImageAt(10, 10, image, 1); }, 10, 10, 131},
      {"scaled image", [](int, int) { return DrawImageCentredScaled(20, 20, 8.0, 0.0, g_solid, 1, 0); }, 20, 20,
       131},
  };
  for (const Case& c : cases) {
    ClearTarget(nullptr);
    PaintRectangle(0, 0, 740, 160, PackColour(100, 100, 100), 1);
    EXPECT_EQ(SelectBlendMode(1, 51), 0);
    EXPECT_EQ(c.draw(tiny, font), 0) << c.what;
    SelectBlendMode(0, 0);
    EXPECT_NEAR(int((Pixel(c.x, c.y) >> 16) & 255), c.expect, 1) << c.what;
    EXPECT_EQ(Alpha(c.x, c.y), 255) << c.what;
  }

  // Text and its edge are laid down as one picture: where the white glyph covers its own black edge,
  // only the white shows through, at the opacity.
  const int edged = CreateFontToHandle("IPAGothic", 40, 9, 3, -1, 2, 0, -1);
  ASSERT_GE(edged, 0);
  int brightestOpaque = 0, brightestBlended = 0;
  for (int pass = 0; pass < 2; ++pass) {
    ClearTarget(nullptr);
    PaintRectangle(0, 0, 740, 160, PackColour(100, 100, 100), 1);
    if (pass == 1) SelectBlendMode(1, 51);
    DrawTextLine(10, 10, white, edged, "I");
    SelectBlendMode(0, 0);
    int& brightest = pass == 0 ? brightestOpaque : brightestBlended;
    for (int y = 10; y < 60; ++y)
      for (int x = 10; x < 40; ++x) brightest = std::max(brightest, int((Pixel(x, y) >> 16) & 255));
  }
  EXPECT_EQ(brightestOpaque, 255);
  EXPECT_NEAR(brightestBlended, 131, 1);

  // Opacity 0 leaves the target as it was; the parameter is clamped; unknown modes change nothing.
  ClearTarget(nullptr);
  PaintRectangle(0, 0, 740, 160, PackColour(100, 100, 100), 1);
  SelectBlendMode(1, -40);
  FillRoundRectSmooth(10, 10, 40, 40, 5, 5, 4, white, 1, 1);
  EXPECT_EQ(Pixel(25, 25), 0xFF646464u);
  SelectBlendMode(1, 900);
  EXPECT_EQ(SelectBlendMode(7, 10), -1);
  FillRoundRectSmooth(10, 10, 40, 40, 5, 5, 4, white, 1, 1);
  EXPECT_EQ(Pixel(25, 25), 0xFFFFFFFFu) << "900 is clamped to 255, and mode 7 left mode 1 in force";
  SelectBlendMode(1, 0);
  PaintRectangle(0, 0, 5, 5, white, 1);
  SelectBlendMode(0, 77);
  PaintRectangle(5, 0, 10, 5, white, 1);
  EXPECT_EQ(Pixel(2, 2), 0xFF646464u);
  EXPECT_EQ(Pixel(7, 2), 0xFFFFFFFFu) << "mode 0 draws normally whatever the parameter";
}

}  // namespace
