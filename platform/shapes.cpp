// shapes.cpp - images, boxes, rounded rectangles and triangles drawn into the back buffer, and the blend
// mode they are drawn under.
//
// Everything is drawn with cairo onto the ARGB32 back buffer and is clipped to it by the surface
// itself, so any position, however far off the buffer, is safe. Images are composited OVER what lies
// beneath through their (premultiplied) alpha. Rounded rectangles are polygons: each corner's quarter
// ellipse is traced through a given number of points and the outline is filled anti-aliased at the float
// corners given, so their edges blend into the pixels they half cover.
// Under alpha blending a shape's colour is given the opacity directly (exact for one flat colour); an
// image is painted with it as a whole.
//
// Promises: a handle that names no image, or a kit that is not running, draws nothing and gives -1.
// Non-finite coordinates or scales draw nothing and give -1 (cairo would otherwise put the context into
// an error state that silences every later draw of the run).
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/draw_cache.h"
#include "platform/kit.h"
#include "platform/kit_core.h"
#include "platform/trace.h"

namespace {

void SetColour(cairo_t* cr, unsigned int colour) {
  cairo_set_source_rgba(cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                        (colour & 0xFF) / 255.0, KitDrawOpacity());
}

bool Finite(double a, double b, double c = 0.0, double d = 0.0) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// Composites the image, already placed by the context's matrix with its top-left at the origin, with
// the opacity.
void PaintImage(cairo_t* cr, cairo_surface_t* image, int transparent, double opacity) {
  if (!transparent) {
    // Drawn opaque: the image as it would look on black, the black and the image as one picture.
    KitBeginOpacityGroup(cr, opacity);
    cairo_rectangle(cr, 0, 0, cairo_image_surface_get_width(image), cairo_image_surface_get_height(image));
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_fill(cr);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_NONE);
    cairo_paint(cr);
    KitEndOpacityGroup(cr, opacity);
    return;
  }
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_NONE);
  if (opacity < 1.0)
    cairo_paint_with_alpha(cr, opacity);
  else
    cairo_paint(cr);
}

// A scaled, turned or mirrored image as the cache knows it. It holds a reference on the image while
// stored, so the image's address cannot name another image meanwhile.
struct PlacedImage {
  cairo_surface_t* image = nullptr;
  double scale = 0, angle = 0;
  int transparent = 0, mirror = 0;
  bool operator==(const PlacedImage& o) const {
    return image == o.image && scale == o.scale && angle == o.angle && transparent == o.transparent &&
           mirror == o.mirror;
  }
  void Hold() { cairo_surface_reference(image); }
  void Release() { cairo_surface_destroy(image); }
};

kit_cache::DrawCache<PlacedImage>& PlacedImages() {
  static kit_cache::DrawCache<PlacedImage> cache;
  return cache;
}

// The image centred on the context's origin: scaled (mirrored), turned, then moved by half its size.
void PlaceCentred(cairo_t* cr, cairo_surface_t* image, double scale, double angle, int mirror) {
  cairo_rotate(cr, angle);
  cairo_scale(cr, mirror ? -scale : scale, scale);
  cairo_translate(cr, -cairo_image_surface_get_width(image) / 2.0, -cairo_image_surface_get_height(image) / 2.0);
}

// Draws the placed image into a picture of its own, its origin where the image's centre goes, covering
// every pixel the drawing can touch (the filter reaches a little past the image's edges).
bool MakePlacedPicture(const PlacedImage& p, kit_cache::Picture* out) {
  cairo_matrix_t m;
  cairo_matrix_init_rotate(&m, p.angle);
  cairo_matrix_scale(&m, p.mirror ? -p.scale : p.scale, p.scale);
  const double w = cairo_image_surface_get_width(p.image), h = cairo_image_surface_get_height(p.image);
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  const double corners[4][2] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {-w / 2, h / 2}, {w / 2, h / 2}};
  for (int i = 0; i < 4; ++i) {
    double cx = corners[i][0], cy = corners[i][1];
    cairo_matrix_transform_point(&m, &cx, &cy);
    if (i == 0 || cx < minX) minX = cx;
    if (i == 0 || cy < minY) minY = cy;
    if (i == 0 || cx > maxX) maxX = cx;
    if (i == 0 || cy > maxY) maxY = cy;
  }
  constexpr double kPad = 3;
  if (!(maxX - minX < 1e5 && maxY - minY < 1e5)) return false;
  cairo_t* cr = kit_cache::BeginPicture(static_cast<int>(std::floor(minX - kPad)), static_cast<int>(std::floor(minY - kPad)),
                                        static_cast<int>(std::ceil(maxX + kPad)), static_cast<int>(std::ceil(maxY + kPad)), out);
  if (!cr) return false;
  cairo_translate(cr, -out->left, -out->top);
  PlaceCentred(cr, p.image, p.scale, p.angle, p.mirror);
  PaintImage(cr, p.image, p.transparent, 1.0);
  cairo_destroy(cr);
  return true;
}

// The outline of a rounded rectangle as a polygon: for each corner, `points` points along its quarter
// ellipse from one side to the other.
void RoundRectPath(cairo_t* cr, double x1, double y1, double x2, double y2, double rx, double ry, int points) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  rx = std::fmin(std::fabs(rx), (x2 - x1) / 2);
  ry = std::fmin(std::fabs(ry), (y2 - y1) / 2);
  if (points < 2) points = 2;
  if (points > 64) points = 64;
  // Corner centres, clockwise from the top-left, each with the angle its arc starts at (y downward).
  const struct { double cx, cy, start; } corners[4] = {
      {x1 + rx, y1 + ry, M_PI},        {x2 - rx, y1 + ry, 1.5 * M_PI},
      {x2 - rx, y2 - ry, 0.0},         {x1 + rx, y2 - ry, 0.5 * M_PI}};
  cairo_new_path(cr);
  for (const auto& c : corners)
    for (int i = 0; i < points; ++i) {
      const double a = c.start + (0.5 * M_PI) * i / (points - 1);
      cairo_line_to(cr, c.cx + rx * std::cos(a), c.cy + ry * std::sin(a));
    }
  cairo_close_path(cr);
}

// An anti-aliased shape at float positions in the colour: set up before its path is made...
void BeginSmoothShape(cairo_t* cr, unsigned int colour) {
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  SetColour(cr, colour);
}

// ...and filled, or outlined `thickness` wide (1 when not positive), once it is made.
void FinishSmoothShape(cairo_t* cr, int filled, float thickness) {
  if (filled) {
    cairo_fill(cr);
  } else {
    cairo_set_line_width(cr, thickness > 0 ? thickness : 1.0);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

}  // namespace

double KitDrawOpacity() {
  const KitCore& k = Kit();
  return k.blendMode == 1 ? k.blendParameter / 255.0 : 1.0;
}

void KitBeginOpacityGroup(cairo_t* cr, double opacity) {
  if (opacity < 1.0) cairo_push_group(cr);
}

void KitEndOpacityGroup(cairo_t* cr, double opacity) {
  if (opacity >= 1.0) return;
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, opacity);
}

int SelectBlendMode(int mode, int parameter) {
  KitTrace("SelectBlendMode", nullptr, mode, parameter);
  if (mode != 0 && mode != 1) return -1;
  KitCore& k = Kit();
  k.blendMode = mode;
  k.blendParameter = std::clamp(parameter, 0, 255);
  return 0;
}

int DrawImageAt(int x, int y, int image, int transparent) {
  KitTrace("DrawImageAt", nullptr, x, y, image, transparent);
  cairo_surface_t* surface = KitImage(image);
  cairo_t* cr = Kit().cr;
  if (!surface || !cr) return -1;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_translate(cr, x, y);
  PaintImage(cr, surface, transparent, KitDrawOpacity());
  cairo_restore(cr);
  return 0;
}

int DrawImageCentredScaled(int x, int y, double scale, double angle, int image, int transparent, int mirror) {
  KitTrace("DrawImageCentredScaled", nullptr, x, y, scale, angle, image, transparent, mirror);
  cairo_surface_t* surface = KitImage(image);
  cairo_t* cr = Kit().cr;
  if (!surface || !cr || !Finite(scale, angle)) return -1;
  if (scale == 0.0) return 0;  // nothing to cover; a zero scale would make the matrix singular
  const double opacity = KitDrawOpacity();
  // A drawing other than a whole-pixel copy is laid down from the cache once it recurs.
  const bool wholePixels = scale == 1.0 && angle == 0.0 && !mirror && cairo_image_surface_get_width(surface) % 2 == 0 &&
                           cairo_image_surface_get_height(surface) % 2 == 0;
  if (!wholePixels) {
    const PlacedImage key{surface, scale, angle, transparent ? 1 : 0, mirror ? 1 : 0};
    if (const kit_cache::Picture* picture =
            PlacedImages().FindOrMake(key, [&](kit_cache::Picture* out) { return MakePlacedPicture(key, out); })) {
      kit_cache::LayPicture(cr, *picture, x, y, opacity);
      return 0;
    }
  }
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_translate(cr, x, y);
  PlaceCentred(cr, surface, scale, angle, mirror);
  PaintImage(cr, surface, transparent, opacity);
  cairo_restore(cr);
  return 0;
}

void KitForgetPlacedImages() { PlacedImages().Clear(); }

int PaintRectangle(int x1, int y1, int x2, int y2, unsigned int colour, int filled) {
  KitTrace("PaintRectangle", nullptr, x1, y1, x2, y2, colour, filled);
  cairo_t* cr = Kit().cr;
  if (!cr) return -1;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  SetColour(cr, colour);
  if (filled) {
    cairo_rectangle(cr, x1, y1, static_cast<double>(x2) - x1, static_cast<double>(y2) - y1);
    cairo_fill(cr);
  } else {
    // Through the centres of the edge pixels, so the outline covers whole pixels.
    cairo_set_line_width(cr, 1.0);
    cairo_rectangle(cr, x1 + 0.5, y1 + 0.5, static_cast<double>(x2) - x1 - 1.0, static_cast<double>(y2) - y1 - 1.0);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  return 0;
}

int FillRoundRectSmooth(float x1, float y1, float x2, float y2, float rx, float ry, int segments,
                        unsigned int colour, int filled, float thickness) {
  KitTrace("FillRoundRectSmooth", nullptr, x1, y1, x2, y2, rx, ry, segments, colour, filled, thickness);
  cairo_t* cr = Kit().cr;
  if (!cr || !Finite(x1, y1, x2, y2) || !Finite(rx, ry, thickness)) return -1;
  BeginSmoothShape(cr, colour);
  RoundRectPath(cr, x1, y1, x2, y2, rx, ry, segments);
  FinishSmoothShape(cr, filled, thickness);
  return 0;
}

int FillTriangleSmooth(float x1, float y1, float x2, float y2, float x3, float y3, unsigned int colour,
                       int filled, float thickness) {
  KitTrace("FillTriangleSmooth", nullptr, x1, y1, x2, y2, x3, y3, colour, filled, thickness);
  cairo_t* cr = Kit().cr;
  if (!cr || !Finite(x1, y1, x2, y2) || !Finite(x3, y3, thickness)) return -1;
  BeginSmoothShape(cr, colour);
  cairo_new_path(cr);
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_line_to(cr, x3, y3);
  cairo_close_path(cr);
  FinishSmoothShape(cr, filled, thickness);
  return 0;
}
