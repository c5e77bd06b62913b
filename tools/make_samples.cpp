// make_samples.cpp - writes the sample picture set the editor loads: plates, badges, tags, face name.
//
// Usage: make_samples OUTDIR [BADGES]   (BADGES 0..999, default 30)
//
// Writes into OUTDIR, making the folders it needs and overwriting files already there:
//   Graphs/NamePlate_1..5.png, NamePlate_5_2P.png            210x66  the plate of each design
//   Graphs/NamePlateFull_1..5.png, NamePlateFull_5_2P.png    280x79  the wider Full plate
//   Graphs/NamePlateButton_1..5.png, NamePlateButton_5_2P.png 96x30  a miniature for the design button
//   Graphs/NamePlate_Dan_Base.png                            170x66  the seat the rank badge sits on
//   Graphs/NamePlateNumber_0.png, _1.png                     40x24   the "1P" and "2P" tags
//   Graphs/段位/1.png .. BADGES.png                           96x40   rank badges, a colour per ten
//   フォント名.txt                                                    "IPAゴシック" in CP932, CR LF
//
// Every plate is a rounded shape with a darker frame, opaque inside and transparent outside its corners:
// a light band on top (the black title line goes at y 8), a darker band below (the light name at y 31),
// and a calm left end where the rank badge sits (centred at x 35, y 45). The other pictures are
// transparent around their shape. Badge numbers and tags are drawn with cairo's own text in a bold sans
// face, so the look of the digits follows whatever face fontconfig picks for "sans-serif".
//
// Gives 0, 2 on a bad command line, or 1 with a message on stderr when a folder or file cannot be made.
// Existing badges numbered above BADGES are left as they are.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

struct Rgb {
  double r, g, b;
};

enum class Pattern { Stripes, Diamonds, Dots, Zigzag, Rays };

struct Design {
  Rgb frame;                   // the rim around the plate
  Rgb lightTop, lightBottom;   // the title band, top to bottom
  Rgb darkTop, darkBottom;     // the name band, top to bottom
  Rgb rule;                    // the line between the bands
  Rgb lightInk, darkInk;       // the pattern on the title band and on the name band
  Pattern pattern;
};

static Rgb Hex(unsigned v) { return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0}; }

// Designs 1..5, then the second player's design 5.
static const Design kDesigns[6] = {
    {Hex(0x123a6b), Hex(0xf4f9ff), Hex(0xc9def5), Hex(0x2f6fb8), Hex(0x163f78), Hex(0x9fd0ff), Hex(0x2f6fb8),
     Hex(0xbfe2ff), Pattern::Stripes},
    {Hex(0x5e0f17), Hex(0xfff6ef), Hex(0xf5d9cc), Hex(0xc0303a), Hex(0x7a1520), Hex(0xf2c46d), Hex(0xc0303a),
     Hex(0xffd0c8), Pattern::Diamonds},
    {Hex(0x12402a), Hex(0xf4fff6), Hex(0xcdebd6), Hex(0x2e8b57), Hex(0x135233), Hex(0xd8f5a2), Hex(0x2e8b57),
     Hex(0xd6ffe4), Pattern::Dots},
    {Hex(0x3b1763), Hex(0xfbf5ff), Hex(0xe1d2f2), Hex(0x7d45b5), Hex(0x3f1f6e), Hex(0xf0b8ff), Hex(0x7d45b5),
     Hex(0xf0dcff), Pattern::Zigzag},
    {Hex(0x4a2506), Hex(0xfffaf0), Hex(0xf8e3b8), Hex(0x9a4a12), Hex(0x3d1c06), Hex(0xffcc4d), Hex(0xc07a1e),
     Hex(0xffd27a), Pattern::Rays},
    {Hex(0x06304a), Hex(0xf0fbff), Hex(0xbfe6f5), Hex(0x1f7fa0), Hex(0x06283d), Hex(0x7df0ff), Hex(0x1e8fc0),
     Hex(0x8ae6ff), Pattern::Rays},
};

static void SetRgb(cairo_t* cr, Rgb c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

static void AddStop(cairo_pattern_t* p, double at, Rgb c, double alpha = 1.0) {
  cairo_pattern_add_color_stop_rgba(p, at, c.r, c.g, c.b, alpha);
}

static void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

static void FillVertical(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom) {
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
  AddStop(g, 0, top);
  AddStop(g, 1, bottom);
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);
}

// The design's pattern as a path (or strokes) over a w x h plate; u is one plate pixel of the 66-high
// plate.
static void PatternShapes(cairo_t* cr, Pattern pattern, double w, double h, double u) {
  switch (pattern) {
    case Pattern::Stripes:
      for (double x = -h; x < w; x += 11 * u) {
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x + 4.5 * u, 0);
        cairo_line_to(cr, x + 4.5 * u + h, h);
        cairo_line_to(cr, x + h, h);
        cairo_close_path(cr);
      }
      cairo_fill(cr);
      break;
    case Pattern::Diamonds: {
      // A harlequin: diamonds touching tip to tip.
      const double s = 8 * u;
      for (int j = 0; j * s <= h + s; ++j)
        for (int i = 0; i * s <= w + s; ++i) {
          const double cx = i * s, cy = j * s;
          cairo_move_to(cr, cx, cy - s / 2);
          cairo_line_to(cr, cx + s / 2, cy);
          cairo_line_to(cr, cx, cy + s / 2);
          cairo_line_to(cr, cx - s / 2, cy);
          cairo_close_path(cr);
        }
      cairo_fill(cr);
      break;
    }
    case Pattern::Dots: {
      // A halftone: the dots grow toward the right end.
      const double step = 7 * u;
      for (int j = 0; j * step * 0.87 <= h + step; ++j)
        for (int i = 0; i * step <= w + step; ++i) {
          const double cx = i * step + (j % 2 ? step / 2 : 0), cy = j * step * 0.87;
          const double t = std::fmin(1.0, std::fmax(0.0, (cx - 60 * u) / (w - 60 * u)));
          cairo_new_sub_path(cr);
          cairo_arc(cr, cx, cy, (0.6 + 2.4 * t) * u, 0, 2 * M_PI);
        }
      cairo_fill(cr);
      break;
    }
    case Pattern::Zigzag:
      cairo_set_line_width(cr, 1.8 * u);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
      for (double y = 2 * u; y < h + 8 * u; y += 8 * u) {
        cairo_move_to(cr, -6 * u, y);
        for (double x = -6 * u, up = 1; x < w + 12 * u; x += 6 * u, up = -up) cairo_line_to(cr, x + 6 * u, y - 3 * u * up);
      }
      cairo_stroke(cr);
      break;
    case Pattern::Rays: {
      // A sunburst from beyond the right end, in alternating wedges.
      const double cx = w + 8 * u, cy = h * 0.2, reach = w + h;
      for (int k = 0; k < 24; k += 2) {
        const double a0 = M_PI * 0.5 + k * (M_PI / 24), a1 = a0 + M_PI / 24;
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + reach * std::cos(a0), cy + reach * std::sin(a0));
        cairo_line_to(cr, cx + reach * std::cos(a1), cy + reach * std::sin(a1));
        cairo_close_path(cr);
      }
      cairo_fill(cr);
      break;
    }
  }
}

// The pattern in one colour over the band y0..y1, fading in to the right of the calm left end.
static void PaintPattern(cairo_t* cr, const Design& d, Rgb ink, double alpha, double y0, double y1, double w,
                         double h, double u) {
  cairo_save(cr);
  cairo_rectangle(cr, 0, y0, w, y1 - y0);
  cairo_clip(cr);
  cairo_push_group(cr);
  SetRgb(cr, ink);
  PatternShapes(cr, d.pattern, w, h, u);
  cairo_pop_group_to_source(cr);
  cairo_pattern_t* fade = cairo_pattern_create_linear(72 * u, 0, 120 * u, 0);
  cairo_pattern_add_color_stop_rgba(fade, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(fade, 1, 0, 0, 0, alpha);
  cairo_mask(cr, fade);
  cairo_pattern_destroy(fade);
  cairo_restore(cr);
}

// One plate of design d filling a w x h picture; the bands and the pattern scale with the height.
static void DrawPlate(cairo_t* cr, const Design& d, double w, double h) {
  const double u = h / 66.0;
  const double rim = std::fmax(2.5 * u, 1.5);
  const double radius = 11 * u;
  const double split = 30 * u;  // where the title band ends and the name band begins

  // The frame: the whole rounded shape in the rim colour, lighter toward its top.
  RoundedRect(cr, 0, 0, w, h, radius);
  cairo_pattern_t* rimShade = cairo_pattern_create_linear(0, 0, 0, h);
  AddStop(rimShade, 0, {d.frame.r * 0.6 + 0.4 * d.rule.r, d.frame.g * 0.6 + 0.4 * d.rule.g,
                        d.frame.b * 0.6 + 0.4 * d.rule.b});
  AddStop(rimShade, 0.5, d.frame);
  AddStop(rimShade, 1, {d.frame.r * 0.7, d.frame.g * 0.7, d.frame.b * 0.7});
  cairo_set_source(cr, rimShade);
  cairo_fill(cr);
  cairo_pattern_destroy(rimShade);

  // Everything else lies inside the frame.
  cairo_save(cr);
  RoundedRect(cr, rim, rim, w - 2 * rim, h - 2 * rim, radius - rim);
  cairo_clip(cr);

  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, w, split);
  cairo_clip(cr);
  FillVertical(cr, 0, split, d.lightTop, d.lightBottom);
  cairo_restore(cr);
  PaintPattern(cr, d, d.lightInk, 0.16, 0, split, w, h, u);

  cairo_save(cr);
  cairo_rectangle(cr, 0, split, w, h - split);
  cairo_clip(cr);
  FillVertical(cr, split, h, d.darkTop, d.darkBottom);
  cairo_restore(cr);
  PaintPattern(cr, d, d.darkInk, 0.22, split, h, w, h, u);

  // A gloss over the top of the title band, and a soft shadow under the rule.
  cairo_pattern_t* gloss = cairo_pattern_create_linear(0, rim, 0, 13 * u);
  cairo_pattern_add_color_stop_rgba(gloss, 0, 1, 1, 1, 0.75);
  cairo_pattern_add_color_stop_rgba(gloss, 1, 1, 1, 1, 0);
  cairo_set_source(cr, gloss);
  cairo_rectangle(cr, 0, 0, w, 13 * u);
  cairo_fill(cr);
  cairo_pattern_destroy(gloss);

  cairo_pattern_t* shade = cairo_pattern_create_linear(0, split, 0, split + 5 * u);
  cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0, 0.3);
  cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0);
  cairo_set_source(cr, shade);
  cairo_rectangle(cr, 0, split, w, 5 * u);
  cairo_fill(cr);
  cairo_pattern_destroy(shade);

  // The rule between the bands, brightest in the middle.
  cairo_pattern_t* ruleShade = cairo_pattern_create_linear(0, 0, w, 0);
  AddStop(ruleShade, 0, d.rule, 0.55);
  AddStop(ruleShade, 0.5, d.rule, 1.0);
  AddStop(ruleShade, 1, d.rule, 0.55);
  cairo_set_source(cr, ruleShade);
  cairo_rectangle(cr, 0, split - 0.9 * u, w, std::fmax(1.8 * u, 1.0));
  cairo_fill(cr);
  cairo_pattern_destroy(ruleShade);

  cairo_restore(cr);

  // A thin light line just inside the frame, a bevel.
  RoundedRect(cr, rim + 0.5, rim + 0.5, w - 1 - 2 * rim, h - 1 - 2 * rim, radius - rim - 0.5);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.28);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
}

// The badge's seat: an oval medallion 64 x 40 centred at (85, 45), gold rim around a deep blue face.
static void DrawBadgeBase(cairo_t* cr) {
  const double cx = 85, cy = 45;
  auto oval = [&](double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
  };
  oval(32, 20);
  cairo_pattern_t* rim = cairo_pattern_create_linear(0, cy - 20, 0, cy + 20);
  AddStop(rim, 0, Hex(0xfff1b0));
  AddStop(rim, 0.45, Hex(0xd9a63a));
  AddStop(rim, 1, Hex(0x7a5410));
  cairo_set_source(cr, rim);
  cairo_fill(cr);
  cairo_pattern_destroy(rim);

  oval(28, 16.5);
  cairo_pattern_t* face = cairo_pattern_create_radial(cx - 6, cy - 8, 2, cx, cy, 30);
  AddStop(face, 0, Hex(0x4a6fb0));
  AddStop(face, 1, Hex(0x0e1c3c));
  cairo_set_source(cr, face);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(face);
  cairo_set_source_rgba(cr, 0.2, 0.12, 0.0, 0.8);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);

  // A faint ring on the face.
  oval(24, 13);
  cairo_set_source_rgba(cr, 1, 0.9, 0.6, 0.25);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
}

// Centred bold text with a dark edge; size in pixels.
static void EdgedText(cairo_t* cr, const char* text, double cx, double cy, double size, Rgb fill, Rgb edge,
                      double edgeWidth) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text, &e);
  cairo_new_path(cr);
  cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
  cairo_text_path(cr, text);
  SetRgb(cr, edge);
  cairo_set_line_width(cr, edgeWidth);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke_preserve(cr);
  SetRgb(cr, fill);
  cairo_fill(cr);
}

// The "1P" / "2P" tag: a rounded pill with white text.
static void DrawNumberTag(cairo_t* cr, int player) {
  const Rgb top = player == 1 ? Hex(0xff6a5c) : Hex(0x5c9dff);
  const Rgb bottom = player == 1 ? Hex(0xb3161b) : Hex(0x1639b3);
  const Rgb edge = player == 1 ? Hex(0x5a0508) : Hex(0x061a5a);
  RoundedRect(cr, 1, 1, 38, 22, 7);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 1, 0, 23);
  AddStop(g, 0, top);
  AddStop(g, 1, bottom);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  SetRgb(cr, edge);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  RoundedRect(cr, 2.5, 2.5, 35, 19, 5.5);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.45);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  EdgedText(cr, player == 1 ? "1P" : "2P", 20, 12, 15, {1, 1, 1}, edge, 2.5);
}

// Rank badge n: a plaque with pointed ends in its tier's colour (a new tier every ten, the ten colours
// repeating after 100) with the number on it.
static void DrawBadge(cairo_t* cr, int n) {
  static const unsigned kTiers[10][3] = {
      // light, mid, dark
      {0xf3c79a, 0xb8733a, 0x5c3212},  // bronze
      {0xf4f6f8, 0xa9b2bc, 0x4c5560},  // silver
      {0xfff0a0, 0xe0a820, 0x6e4a00},  // gold
      {0xb5f5cf, 0x2fae6b, 0x0c4a2a},  // jade
      {0xb8ecff, 0x2b9bd8, 0x0a3d66},  // sky
      {0xc5c9ff, 0x4a55d8, 0x161b66},  // royal
      {0xf0c4ff, 0x9a3fd0, 0x3d0e5c},  // violet
      {0xffc4de, 0xe0457f, 0x66102f},  // rose
      {0xffb3a6, 0xd22a1a, 0x5c0a04},  // crimson
      {0x9a9aa8, 0x3a3a48, 0x0c0c12},  // obsidian
  };
  const unsigned* t = kTiers[((n - 1) / 10) % 10];
  const Rgb light = Hex(t[0]), mid = Hex(t[1]), dark = Hex(t[2]);

  auto plaque = [&](double inset) {
    const double l = 3 + inset, r = 93 - inset, top = 4 + inset, bot = 36 - inset, mid_y = 20, tip = 12;
    cairo_new_path(cr);
    cairo_move_to(cr, l + tip, top);
    cairo_line_to(cr, r - tip, top);
    cairo_line_to(cr, r, mid_y);
    cairo_line_to(cr, r - tip, bot);
    cairo_line_to(cr, l + tip, bot);
    cairo_line_to(cr, l, mid_y);
    cairo_close_path(cr);
  };
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  plaque(0);
  SetRgb(cr, dark);
  cairo_fill(cr);

  plaque(2);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 6, 0, 34);
  AddStop(g, 0, light);
  AddStop(g, 0.5, mid);
  AddStop(g, 1, {mid.r * 0.75, mid.g * 0.75, mid.b * 0.75});
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);

  // A gloss over the upper half.
  cairo_save(cr);
  plaque(2);
  cairo_clip(cr);
  cairo_pattern_t* gloss = cairo_pattern_create_linear(0, 6, 0, 20);
  cairo_pattern_add_color_stop_rgba(gloss, 0, 1, 1, 1, 0.55);
  cairo_pattern_add_color_stop_rgba(gloss, 1, 1, 1, 1, 0.05);
  cairo_set_source(cr, gloss);
  cairo_rectangle(cr, 0, 0, 96, 20);
  cairo_fill(cr);
  cairo_pattern_destroy(gloss);
  cairo_restore(cr);

  plaque(4);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);

  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", n);
  EdgedText(cr, digits, 48, 20, n >= 100 ? 19 : 21, {1, 1, 1}, dark, 3.0);
}

// Writes the surface as PNG; false with a message when it cannot.
static bool Save(cairo_surface_t* surface, const std::string& path) {
  cairo_surface_flush(surface);
  const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "make_samples: cannot write %s: %s\n", path.c_str(), cairo_status_to_string(status));
    return false;
  }
  return true;
}

// Makes a cleared w x h picture, lets draw paint it, and writes it to path.
template <typename Draw>
static bool Picture(const std::string& path, int w, int h, Draw draw) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  draw(cr);
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS && Save(surface, path);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
    std::fprintf(stderr, "make_samples: cannot draw %s: %s\n", path.c_str(), cairo_status_to_string(cairo_status(cr)));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return ok;
}

static bool WriteFaceName(const std::string& path) {
  // "IPAゴシック" in CP932, then CR LF: the bytes of the line as a CP932 text editor saves it.
  static const unsigned char kBytes[] = {'I', 'P', 'A', 0x83, 0x53, 0x83, 0x56, 0x83, 0x62, 0x83, 0x4E, 0x0D, 0x0A};
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(kBytes, 1, sizeof kBytes, f) == sizeof kBytes;
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "make_samples: cannot write %s\n", path.c_str());
  return ok;
}

static int Usage() {
  std::fprintf(stderr, "usage: make_samples OUTDIR [BADGES]   (BADGES 0..999, default 30)\n");
  return 2;
}

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || !*argv[1]) return Usage();
  int badges = 30;
  if (argc == 3) {
    const char* s = argv[2];
    if (!*s || std::strlen(s) > 3 || std::strspn(s, "0123456789") != std::strlen(s)) return Usage();
    badges = std::atoi(s);
  }

  const std::string out = argv[1];
  const std::string graphs = out + "/Graphs";
  const std::string badgeDir = graphs + "/段位";
  std::error_code ec;
  fs::create_directories(badgeDir, ec);
  if (ec || !fs::is_directory(badgeDir)) {
    std::fprintf(stderr, "make_samples: cannot make %s: %s\n", badgeDir.c_str(), ec.message().c_str());
    return 1;
  }

  for (int k = 0; k < 6; ++k) {
    const Design& d = kDesigns[k];
    const std::string suffix = k < 5 ? std::to_string(k + 1) : "5_2P";
    if (!Picture(graphs + "/NamePlate_" + suffix + ".png", 210, 66, [&](cairo_t* cr) { DrawPlate(cr, d, 210, 66); }) ||
        !Picture(graphs + "/NamePlateFull_" + suffix + ".png", 280, 79,
                 [&](cairo_t* cr) { DrawPlate(cr, d, 280, 79); }) ||
        !Picture(graphs + "/NamePlateButton_" + suffix + ".png", 96, 30,
                 [&](cairo_t* cr) { DrawPlate(cr, d, 96, 30); }))
      return 1;
  }
  if (!Picture(graphs + "/NamePlate_Dan_Base.png", 170, 66, DrawBadgeBase)) return 1;
  for (int player = 1; player <= 2; ++player)
    if (!Picture(graphs + "/NamePlateNumber_" + std::to_string(player - 1) + ".png", 40, 24,
                 [&](cairo_t* cr) { DrawNumberTag(cr, player); }))
      return 1;
  for (int n = 1; n <= badges; ++n)
    if (!Picture(badgeDir + "/" + std::to_string(n) + ".png", 96, 40, [&](cairo_t* cr) { DrawBadge(cr, n); }))
      return 1;
  if (!WriteFaceName(out + "/フォント名.txt")) return 1;
  return 0;
}
