// fonts.cpp - fonts by face name, measuring and drawing text on the back buffer.
//
// A font is resolved once, when it is made: the face name goes to fontconfig as a family value, the
// nearest installed font is matched, and one cairo scaled font is made for it. Measuring and drawing
// then only convert the text (CP932 to UTF-8, into a stack buffer), turn it into glyphs (into a static
// array) and hand them to cairo; no fontconfig work and no allocation of ours per call. An edged font
// keeps each glyph's outline as a small image made the first time the glyph is drawn. A line drawn the
// same way again (font, scale, colour, text) is laid down as the picture it made (draw_cache.h); a line
// not kept is drawn through a picture all the same, so it looks the same to the level either way.
// Promises:
//  - Handles count up and are never given out twice in a run of the process, so a handle freed by
//    FreeAllFonts names nothing afterwards, even after a new start.
//  - Widths are sums of glyph advances (not ink), with unhinted metrics, so a text measures the same
//    wherever it is drawn.
//  - Drawing saves and restores the kit's cairo state; a bad scale cannot put the context in error.
// The kit keeps one font of its own, without a handle, for drawing its text entries (KitDefaultFontText).
// Limits: a line is converted up to kLineBytes of UTF-8 (about 340 CP932 characters at the least) and
// cut there at a character boundary; there is no fallback font per character (a character the matched
// font lacks draws as its missing-glyph box); font sizes are 1..kMaxFontSize pixels.
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/codepage.h"
#include "platform/draw_cache.h"
#include "platform/kit.h"
#include "platform/kit_core.h"
#include "platform/trace.h"

namespace {

constexpr int kMaxFontSize = 512;       // pixels; larger sizes would make huge glyph images
constexpr int kMaxEdgeSize = 64;        // pixels of outline
constexpr double kMaxScale = 1000.0;    // DrawTextLineScaled refuses larger factors
constexpr double kMinScale = 1e-6;      // and draws nothing for smaller ones
constexpr double kMaxGlyphImage = 1024; // pixel size beyond which glyphs are filled as paths
constexpr size_t kLineBytes = 1024;     // UTF-8 bytes of one converted line
constexpr size_t kEdgeCacheBytes = 16u << 20;  // outline images kept per font before starting over
constexpr char kDefaultFace[] = "IPAGothic";
constexpr int kEntryFontSize = 16;       // the text entries' font: the default face, regular weight
constexpr int kEntryFontThickness = 4;

// A glyph's outline (its path stroked 2 * edge wide), rendered once at the font's own size: stroking
// glyph paths costs from a twentieth of a millisecond (a Latin letter) to most of one (a kanji) a glyph,
// far too much to repeat every frame, or for every scale a line passes through.
struct EdgeGlyph {
  cairo_pattern_t* mask;    // an A8 image of the stroke; null for a glyph with no ink (a space)
  int left, top;            // the image's top-left relative to the glyph's origin on the baseline
  double inkX, inkY;        // the centre of the box of the glyph's outline, from its origin
};

// The centre of the box of a glyph's outline as the context draws it, in its user space, relative to
// the glyph's origin. Leaves no path behind.
void OutlineCentre(cairo_t* cr, unsigned long index, double* x, double* y) {
  cairo_glyph_t glyph{index, 0.0, 0.0};
  cairo_new_path(cr);
  cairo_glyph_path(cr, &glyph, 1);
  double x1, y1, x2, y2;
  cairo_path_extents(cr, &x1, &y1, &x2, &y2);
  cairo_new_path(cr);
  *x = (x1 + x2) / 2;
  *y = (y1 + y2) / 2;
}

struct Font {
  FcPattern* pattern;            // the matched font, as handed to cairo
  cairo_font_face_t* face;
  cairo_scaled_font_t* scaled;   // made once: size, options, identity device transform
  int size;
  int edge;                      // outline width in pixels; 0 for no outline
  bool antialias;
  double ascent;                 // whole pixels from the cell's top to the baseline
  double lineHeight;             // whole pixels from one line's top to the next
  std::unordered_map<unsigned long, EdgeGlyph> edges;  // by glyph index, for an edged font
  size_t edgeBytes;              // bytes of the images in edges
};

std::vector<Font> g_fonts;
int g_firstHandle = 0;  // the handle of g_fonts[0]; moves past every freed handle

// Glyphs of one line; a line never has more glyphs than UTF-8 bytes.
cairo_glyph_t g_glyphs[kLineBytes];

Font* FindFont(int handle) {
  if (handle < g_firstHandle) return nullptr;
  const size_t index = static_cast<size_t>(handle - g_firstHandle);
  return index < g_fonts.size() ? &g_fonts[index] : nullptr;
}

void ReplaceBool(FcPattern* p, const char* object, FcBool value) {
  FcPatternDel(p, object);
  FcPatternAddBool(p, object, value);
}

void ReplaceInteger(FcPattern* p, const char* object, int value) {
  FcPatternDel(p, object);
  FcPatternAddInteger(p, object, value);
}

void ForgetEdges(Font& font) {
  for (auto& [index, edge] : font.edges)
    if (edge.mask) cairo_pattern_destroy(edge.mask);
  font.edges.clear();
  font.edgeBytes = 0;
}

// Frees everything a font holds.
void DestroyFont(Font& font) {
  ForgetEdges(font);
  cairo_scaled_font_destroy(font.scaled);
  cairo_font_face_destroy(font.face);
  FcPatternDestroy(font.pattern);
}

const EdgeGlyph& EdgeOf(Font& font, unsigned long index) {
  const auto found = font.edges.find(index);
  if (found != font.edges.end()) return found->second;
  if (font.edgeBytes > kEdgeCacheBytes) ForgetEdges(font);  // bounded, whatever text is drawn

  EdgeGlyph edge{nullptr, 0, 0, 0.0, 0.0};
  cairo_glyph_t glyph{index, 0.0, 0.0};
  cairo_text_extents_t ink;
  cairo_scaled_font_glyph_extents(font.scaled, &glyph, 1, &ink);
  if (ink.width > 0 && ink.height > 0) {
    const int pad = font.edge + 2;
    edge.left = static_cast<int>(std::floor(ink.x_bearing)) - pad;
    edge.top = static_cast<int>(std::floor(ink.y_bearing)) - pad;
    const int width = static_cast<int>(std::ceil(ink.x_bearing + ink.width)) + pad - edge.left;
    const int height = static_cast<int>(std::ceil(ink.y_bearing + ink.height)) + pad - edge.top;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* cr = cairo_create(image);
    cairo_set_scaled_font(cr, font.scaled);
    cairo_set_antialias(cr, font.antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 2.0 * font.edge);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    OutlineCentre(cr, index, &edge.inkX, &edge.inkY);
    glyph.x = -edge.left;
    glyph.y = -edge.top;
    cairo_glyph_path(cr, &glyph, 1);
    cairo_stroke(cr);
    cairo_destroy(cr);
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
      edge.mask = cairo_pattern_create_for_surface(image);
      cairo_pattern_set_filter(edge.mask, font.antialias ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
      font.edgeBytes += static_cast<size_t>(cairo_image_surface_get_stride(image)) * height;
    }
    cairo_surface_destroy(image);
  }
  return font.edges.emplace(index, edge).first->second;
}

// One line of CP932 text as glyphs placed from (0, baselineY), advancing right. Gives the glyph count
// (0 for an empty line or on failure). *glyphs is g_glyphs, or an array cairo made when the line somehow
// needed more; the caller frees that one with ReleaseGlyphs.
int LineGlyphs(const Font& font, const char* line, size_t bytes, double baselineY, cairo_glyph_t** glyphs) {
  char utf8[kLineBytes];
  const size_t n = Cp932BytesToUtf8(line, bytes, utf8, sizeof utf8);
  *glyphs = g_glyphs;
  if (n == 0) return 0;
  int count = static_cast<int>(kLineBytes);
  if (cairo_scaled_font_text_to_glyphs(font.scaled, 0.0, baselineY, utf8, static_cast<int>(n), glyphs, &count,
                                       nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS) {
    *glyphs = g_glyphs;  // on failure cairo leaves nothing to free
    return 0;
  }
  return count;
}

void ReleaseGlyphs(cairo_glyph_t* glyphs) {
  if (glyphs != g_glyphs) cairo_glyph_free(glyphs);
}

// Calls visit(line, bytes, index) for each line of the text, split at line feeds.
template <typename Visit>
void ForEachLine(const char* text, Visit visit) {
  int index = 0;
  for (const char* start = text;; ++index) {
    const char* end = std::strchr(start, '\n');
    const size_t bytes = end ? static_cast<size_t>(end - start) : std::strlen(start);
    visit(start, bytes, index);
    if (!end) break;
    start = end + 1;
  }
}

// Glyph images for very large scales would be huge; such text has its outlines filled instead (and is
// not kept as a picture either).
bool DrawnAsPaths(const Font& font, double scaleX, double scaleY) {
  return font.size * std::fmax(std::fabs(scaleX), std::fabs(scaleY)) > kMaxGlyphImage;
}

// Moves each glyph's origin to the nearest whole pixel of the device, the context's origin being one
// (as it is for the back buffer and for a picture). cairo lays a glyph's image at a whole pixel anyway;
// deciding it here lets the edge be laid from the very pixel its glyph's image is, at any scale.
void PlaceOnWholePixels(cairo_glyph_t* glyphs, int count, double scaleX, double scaleY) {
  for (int i = 0; i < count; ++i) {
    glyphs[i].x = std::floor(scaleX * glyphs[i].x + 0.5) / scaleX;
    glyphs[i].y = std::floor(scaleY * glyphs[i].y + 0.5) / scaleY;
  }
}

// Draws the text's lines, the first line's top-left at the context's origin, scaled: each line's edge
// glyph by glyph in black, then its glyphs in the colour.
//
// Scaled, cairo draws a glyph from its outline at the scaled size, while its edge is the image made at
// the font's own size, scaled. The two are not the same shape squeezed: synthetic bold widens a glyph
// by the same pixels at every size (so, squeezed, the drawn glyph is wider than its edge's and sits to
// the right), and hinting at the scaled size moves strokes. So an edge is laid from its glyph's origin
// and moved, along each scaled axis, by the difference between the centre of the glyph's outline as
// drawn and as the edge was made: it then lies evenly around the glyph at every scale, on any face.
// Along an axis that is not scaled the edge keeps to whole pixels, as it does unscaled.
void PaintText(cairo_t* cr, double scaleX, double scaleY, unsigned int colour, Font& font, const char* text) {
  const bool unscaled = scaleX == 1.0 && scaleY == 1.0;
  if (!unscaled) cairo_scale(cr, scaleX, scaleY);
  cairo_set_scaled_font(cr, font.scaled);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_antialias(cr, font.antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  const bool asPaths = DrawnAsPaths(font, scaleX, scaleY);
  const double red = ((colour >> 16) & 0xFF) / 255.0, green = ((colour >> 8) & 0xFF) / 255.0,
               blue = (colour & 0xFF) / 255.0;

  ForEachLine(text, [&](const char* line, size_t bytes, int index) {
    cairo_glyph_t* glyphs;
    const int count = LineGlyphs(font, line, bytes, font.ascent + index * font.lineHeight, &glyphs);
    if (count == 0) return;
    PlaceOnWholePixels(glyphs, count, scaleX, scaleY);
    if (font.edge > 0) {
      cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
      for (int i = 0; i < count; ++i) {
        const EdgeGlyph& edge = EdgeOf(font, glyphs[i].index);
        if (!edge.mask) continue;
        double shiftX = 0.0, shiftY = 0.0;
        if (!unscaled) {
          // Not the glyph's metrics: cairo gives those as at the font's own size.
          double x, y;
          OutlineCentre(cr, glyphs[i].index, &x, &y);
          if (scaleX != 1.0) shiftX = x - edge.inkX;
          if (scaleY != 1.0) shiftY = y - edge.inkY;
        }
        cairo_matrix_t place;
        cairo_matrix_init_translate(&place, -(glyphs[i].x + shiftX + edge.left), -(glyphs[i].y + shiftY + edge.top));
        cairo_pattern_set_matrix(edge.mask, &place);
        cairo_mask(cr, edge.mask);
      }
    }
    cairo_set_source_rgb(cr, red, green, blue);
    if (asPaths) {
      cairo_new_path(cr);
      cairo_glyph_path(cr, glyphs, count);
      cairo_fill(cr);
    } else {
      cairo_show_glyphs(cr, glyphs, count);
    }
    ReleaseGlyphs(glyphs);
  });
}

// A line of text as the cache knows it: the font by handle (never given out twice), the scale, the
// colour and the text's bytes. Texts longer than kBytes are not kept.
struct PlacedText {
  static constexpr size_t kBytes = 256;
  int font = -1;
  double scaleX = 0, scaleY = 0;
  unsigned int colour = 0;
  size_t length = 0;
  char text[kBytes] = {};
  bool operator==(const PlacedText& o) const {
    return font == o.font && scaleX == o.scaleX && scaleY == o.scaleY && colour == o.colour &&
           length == o.length && std::memcmp(text, o.text, length) == 0;
  }
  void Hold() {}
  void Release() {}
};

kit_cache::DrawCache<PlacedText>& TextPictures() {
  static kit_cache::DrawCache<PlacedText> cache;
  return cache;
}

// The device rectangle [left, right) x [top, bottom) that a picture of the text covers, relative to the
// text's top-left: the ink of every line with its edge, scaled, and a margin for the filtering of scaled
// glyphs and edges. False when the text has no ink.
bool TextPictureRect(const PlacedText& key, Font& font, const char* text, int* left, int* top, int* right,
                     int* bottom) {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool any = false;
  ForEachLine(text, [&](const char* line, size_t bytes, int index) {
    cairo_glyph_t* glyphs;
    const int count = LineGlyphs(font, line, bytes, font.ascent + index * font.lineHeight, &glyphs);
    if (count > 0) {
      cairo_text_extents_t ink;
      cairo_scaled_font_glyph_extents(font.scaled, glyphs, count, &ink);
      if (ink.width > 0 && ink.height > 0) {
        // The extents are relative to the first glyph's position.
        const double pad = font.edge + 2;
        const double x1 = glyphs[0].x + ink.x_bearing - pad, y1 = glyphs[0].y + ink.y_bearing - pad;
        const double x2 = x1 + ink.width + 2 * pad, y2 = y1 + ink.height + 2 * pad;
        if (!any || x1 < minX) minX = x1;
        if (!any || y1 < minY) minY = y1;
        if (!any || x2 > maxX) maxX = x2;
        if (!any || y2 > maxY) maxY = y2;
        any = true;
      }
    }
    ReleaseGlyphs(glyphs);
  });
  if (!any) return false;
  const double xs[2] = {minX * key.scaleX, maxX * key.scaleX}, ys[2] = {minY * key.scaleY, maxY * key.scaleY};
  constexpr double kPad = 3;
  *left = static_cast<int>(std::floor(std::fmin(xs[0], xs[1]) - kPad));
  *top = static_cast<int>(std::floor(std::fmin(ys[0], ys[1]) - kPad));
  *right = static_cast<int>(std::ceil(std::fmax(xs[0], xs[1]) + kPad));
  *bottom = static_cast<int>(std::ceil(std::fmax(ys[0], ys[1]) + kPad));
  return true;
}

// Draws the text into a picture of its own, its origin at the text's top-left (TextPictureRect).
bool MakeTextPicture(const PlacedText& key, Font& font, const char* text, kit_cache::Picture* out) {
  int left, top, right, bottom;
  if (!TextPictureRect(key, font, text, &left, &top, &right, &bottom)) return false;
  cairo_t* cr = kit_cache::BeginPicture(left, top, right, bottom, out);
  if (!cr) return false;
  cairo_translate(cr, -out->left, -out->top);
  PaintText(cr, key.scaleX, key.scaleY, key.colour, font, text);
  cairo_destroy(cr);
  return true;
}

// Draws the text at (x, y) through a picture that is not kept: made as a kept one is made and laid down
// as one is laid, so the pixels are those a kept picture gives. False, having drawn nothing, when the
// text has no ink or needs a picture larger than the cache would make.
bool DrawTextThroughPicture(cairo_t* target, int x, int y, double opacity, const PlacedText& key, Font& font,
                            const char* text) {
  kit_cache::Picture once;
  if (!MakeTextPicture(key, font, text, &once)) return false;
  kit_cache::LayPicture(target, once, x, y, opacity);
  cairo_surface_destroy(once.surface);
  return true;
}

int DrawText(int x, int y, double scaleX, double scaleY, unsigned int colour, int handle, Font& font, const char* text) {
  cairo_t* cr = Kit().cr;
  if (!cr) return -1;
  if (!text[0]) return 0;

  const double opacity = KitDrawOpacity();
  const size_t length = std::strlen(text);
  if (length <= PlacedText::kBytes && !DrawnAsPaths(font, scaleX, scaleY)) {
    // A line drawn the same way again is laid down from the cache.
    PlacedText key;
    key.font = handle;
    key.scaleX = scaleX;
    key.scaleY = scaleY;
    key.colour = colour;
    key.length = length;
    std::memcpy(key.text, text, length);
    if (const kit_cache::Picture* picture = TextPictures().FindOrMake(
            key, [&](kit_cache::Picture* out) { return MakeTextPicture(key, font, text, out); })) {
      kit_cache::LayPicture(cr, *picture, x, y, opacity);
      return 0;
    }
    // Not kept (yet), but drawn the same way: a picture laid down gives other pixels than its edge and
    // glyphs drawn straight onto the buffer (each layer is rounded in the picture, by up to a few
    // levels all told), and the line must look the same however it comes to be drawn.
    if (DrawTextThroughPicture(cr, x, y, opacity, key, font, text)) return 0;
  }

  cairo_save(cr);
  KitBeginOpacityGroup(cr, opacity);  // the text and its edge as one picture
  cairo_identity_matrix(cr);
  cairo_translate(cr, x, y);
  PaintText(cr, scaleX, scaleY, colour, font, text);
  KitEndOpacityGroup(cr, opacity);
  cairo_restore(cr);
  return 0;
}

// Makes a font of the family (UTF-8; empty: the default face): matched by fontconfig, one scaled font
// for it. False, with nothing left to free, when it cannot be made.
bool MakeFont(const char* family, int size, int thickness, bool antialias, int edge, int italic, Font& out) {
  // The name is one family value: nothing in it is read as pattern syntax. The kit's code page is
  // Japanese, so a substitute for a face that is not installed is chosen among fonts that cover it.
  FcPattern* want = FcPatternCreate();
  if (!want) return false;
  const bool useDefault = family[0] == '\0';
  FcPatternAddString(want, FC_FAMILY, reinterpret_cast<const FcChar8*>(useDefault ? kDefaultFace : family));
  FcPatternAddString(want, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddDouble(want, FC_PIXEL_SIZE, size);
  const double openTypeWeight = std::fmin(1000.0, std::fmax(1.0, 100.0 * thickness));
  const double weight = FcWeightFromOpenTypeDouble(openTypeWeight);
  FcPatternAddDouble(want, FC_WEIGHT, weight);
  FcPatternAddInteger(want, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, want, FcMatchPattern);
  FcDefaultSubstitute(want);
  FcResult result = FcResultNoMatch;
  FcPattern* matched = FcFontMatch(nullptr, want, &result);
  FcPatternDestroy(want);
  if (!matched) return false;

  // Rendering is ours to choose, whatever the font configuration says: grey or no anti-aliasing, slight
  // hinting, and synthetic bold when bold was asked but only a lighter face exists.
  double matchedWeight = 0.0;
  const bool lighter = FcPatternGetDouble(matched, FC_WEIGHT, 0, &matchedWeight) == FcResultMatch &&
                       matchedWeight < std::fmin(weight, static_cast<double>(FC_WEIGHT_BOLD));
  // fontconfig's own synthetic-bold rule may have set this already (raising the match's weight to
  // bold as it does); its choice then stands.
  if (weight >= FC_WEIGHT_BOLD && lighter) ReplaceBool(matched, FC_EMBOLDEN, FcTrue);
  ReplaceBool(matched, FC_ANTIALIAS, antialias ? FcTrue : FcFalse);
  ReplaceBool(matched, FC_HINTING, FcTrue);
  ReplaceInteger(matched, FC_HINT_STYLE, FC_HINT_SLIGHT);
  ReplaceInteger(matched, FC_RGBA, FC_RGBA_NONE);

  Font font{};
  font.pattern = matched;
  font.size = size;
  font.edge = edge;
  font.antialias = antialias;
  font.face = cairo_ft_font_face_create_for_pattern(matched);

  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_matrix_t fontMatrix, identity;
  cairo_matrix_init_scale(&fontMatrix, size, size);
  cairo_matrix_init_identity(&identity);
  font.scaled = cairo_scaled_font_create(font.face, &fontMatrix, &identity, options);
  cairo_font_options_destroy(options);

  if (cairo_font_face_status(font.face) != CAIRO_STATUS_SUCCESS ||
      cairo_scaled_font_status(font.scaled) != CAIRO_STATUS_SUCCESS) {
    DestroyFont(font);
    return false;
  }
  cairo_font_extents_t extents;
  cairo_scaled_font_extents(font.scaled, &extents);
  font.ascent = std::round(extents.ascent);
  font.lineHeight = std::fmax(1.0, std::round(extents.height));
  out = std::move(font);
  return true;
}

// The kit's own font for text entries, made on first use; no handle names it.
Font g_entryFont{};
enum class EntryFontState { NotMade, Made, Failed } g_entryFontState = EntryFontState::NotMade;

Font* EntryFont() {
  if (g_entryFontState == EntryFontState::NotMade && Kit().running)
    g_entryFontState = MakeFont("", kEntryFontSize, kEntryFontThickness, true, 0, 0, g_entryFont)
                           ? EntryFontState::Made
                           : EntryFontState::Failed;  // not tried again on every frame
  return g_entryFontState == EntryFontState::Made ? &g_entryFont : nullptr;
}

}  // namespace

int CreateFontToHandle(const char* faceName, int size, int thickness, int fontType, int charSet, int edgeSize,
                       int italic, int handle) {
  KitTrace("CreateFontToHandle", faceName, size, thickness, fontType, charSet, edgeSize, italic, handle);
  if (!Kit().running || handle != -1 || !faceName) return -1;
  if (size < 1 || size > kMaxFontSize) return -1;
  if (g_fonts.size() >= static_cast<size_t>(INT_MAX - g_firstHandle)) return -1;  // no handle left to give

  // The name's bytes are CP932, unless they are UTF-8 that is not plain ASCII (written on Linux).
  char converted[kLineBytes];
  const char* family = faceName;
  if (!IsValidUtf8NonAscii(faceName)) {
    Cp932ToUtf8(faceName, converted, sizeof converted);
    family = converted;
  }

  const bool antialias = (fontType & 0x02) != 0;
  const int edge = (fontType & 0x01) ? (edgeSize < 0 ? 1 : (edgeSize > kMaxEdgeSize ? kMaxEdgeSize : edgeSize)) : 0;
  Font font{};
  if (!MakeFont(family, size, thickness, antialias, edge, italic, font)) return -1;
  g_fonts.push_back(std::move(font));
  return g_firstHandle + static_cast<int>(g_fonts.size() - 1);
}

int MeasureTextWidth(int font, const char* text) {
  KitTrace("MeasureTextWidth", text, font);
  const Font* f = FindFont(font);
  if (!f || !text) return -1;
  double widest = 0.0;
  ForEachLine(text, [&](const char* line, size_t bytes, int) {
    cairo_glyph_t* glyphs;
    const int count = LineGlyphs(*f, line, bytes, 0.0, &glyphs);
    if (count > 0) {
      cairo_text_extents_t extents;
      cairo_scaled_font_glyph_extents(f->scaled, glyphs, count, &extents);
      widest = std::fmax(widest, extents.x_advance);
    }
    ReleaseGlyphs(glyphs);
  });
  return static_cast<int>(widest);  // cut toward zero
}

int DrawTextLine(int x, int y, unsigned int colour, int font, const char* text) {
  KitTrace("DrawTextLine", text, x, y, colour, font);
  Font* f = FindFont(font);
  if (!f || !text) return -1;
  return DrawText(x, y, 1.0, 1.0, colour, font, *f, text);
}

int DrawTextLineScaled(int x, int y, double scaleX, double scaleY, unsigned int colour, int font,
                       const char* text) {
  KitTrace("DrawTextLineScaled", text, x, y, scaleX, scaleY, colour, font);
  Font* f = FindFont(font);
  if (!f || !text) return -1;
  if (!std::isfinite(scaleX) || !std::isfinite(scaleY) || std::fabs(scaleX) > kMaxScale ||
      std::fabs(scaleY) > kMaxScale)
    return -1;
  // A factor near zero would leave cairo a transform it cannot invert (an error that sticks to the
  // context); such text has no area, so nothing is drawn.
  if (std::fabs(scaleX) < kMinScale || std::fabs(scaleY) < kMinScale) return 0;
  return DrawText(x, y, scaleX, scaleY, colour, font, *f, text);
}

double KitDefaultFontText(cairo_t* cr, double x, double y, const char* cp932, size_t bytes) {
  Font* f = EntryFont();
  if (!f) return -1.0;
  if (!cp932 || bytes == 0) return 0.0;
  cairo_glyph_t* glyphs;
  const int count = LineGlyphs(*f, cp932, bytes, y + f->ascent, &glyphs);
  double width = 0.0;
  if (count > 0) {
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(f->scaled, glyphs, count, &extents);
    width = extents.x_advance;
    if (cr) {
      for (int i = 0; i < count; ++i) glyphs[i].x += x;
      cairo_set_scaled_font(cr, f->scaled);
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
      cairo_show_glyphs(cr, glyphs, count);
    }
  }
  ReleaseGlyphs(glyphs);
  return width;
}

int KitDefaultFontHeight() {
  const Font* f = EntryFont();
  return f ? static_cast<int>(f->lineHeight) : 0;
}

void KitForgetTextPictures() { TextPictures().Clear(); }

void FreeAllFonts() {
  if (g_entryFontState == EntryFontState::Made) DestroyFont(g_entryFont);
  g_entryFont = Font{};
  g_entryFontState = EntryFontState::NotMade;
  for (Font& f : g_fonts) DestroyFont(f);
  // Every handle given so far stays dead; if the count would overflow, start over from 0.
  const size_t used = g_fonts.size();
  g_firstHandle = used > static_cast<size_t>(INT_MAX - g_firstHandle) ? 0 : g_firstHandle + static_cast<int>(used);
  g_fonts.clear();
  g_fonts.shrink_to_fit();
}
