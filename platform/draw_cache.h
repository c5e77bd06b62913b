// draw_cache.h - finished drawings kept as pictures, for what the editor draws the same way every frame.
//
// A scaled picture or a line of edged text costs far more to draw (filtering, one mask per glyph) than
// laying a finished picture of it over the back buffer. A drawing is the same picture, shifted, whenever
// its key is the same and it lands at whole pixels: so it is drawn once into a picture of its own, at
// the same fractional position relative to a whole-pixel origin, and from then on that picture is laid
// down at the origin's offset: what drawing it would have given, to within one level of rounding (a
// filtered image is stored at 8 bits before it is laid over the buffer). That holds for a drawing of
// one layer. One of soft layers over each other (a line of text: its edge, then its glyphs) is rounded
// at every layer in a picture, and would differ from its layers drawn straight onto the buffer by a few
// levels: the caller draws such a drawing through a picture also when none is kept, so that it gives
// the same pixels either way.
//
// A key is only worth a picture once it is seen again: the first sighting goes on a short list of
// candidates, the second makes the picture. A drawing that changes every frame (an animated scale) so
// never costs a picture; it only passes through the candidates. Pictures are evicted least recently used.
// Everything is bounded: kPictures pictures of at most kMaxPixels pixels each, and kCandidates keys.
//
// Key needs operator==, a Hold() that takes what the key refers to when the key is stored, and a
// Release() that gives it up when the key leaves the cache. One thread (the kit's).
#pragma once

#include <cairo.h>

#include <cstdint>

namespace kit_cache {

constexpr int kPictures = 24;
constexpr int kCandidates = 8;
constexpr long kMaxPixels = 1L << 18;  // 1 MiB of ARGB32 per picture

struct Picture {
  cairo_surface_t* surface = nullptr;  // ARGB32; null in a candidate
  int left = 0, top = 0;               // the picture's top-left relative to the drawing's origin
};

template <typename Key>
class DrawCache {
 public:
  DrawCache() = default;
  DrawCache(const DrawCache&) = delete;
  DrawCache& operator=(const DrawCache&) = delete;
  ~DrawCache() { Clear(); }

  // The picture for key, made by make(&picture) (true when it drew one) on the key's second sighting;
  // null while the key has been seen only once, or when the picture could not be made.
  template <typename Make>
  const Picture* FindOrMake(const Key& key, Make make) {
    bool second = false;
    if (const Picture* found = Find(key, &second)) return found;
    Picture made;
    return second && make(&made) ? Keep(key, made) : nullptr;
  }

  void Clear() {
    for (Slot& s : pictures_) Drop(s);
    for (Slot& c : candidates_) Drop(c);
    nextCandidate_ = 0;
  }

 private:
  // The picture for key when one is made; otherwise records the sighting and gives null, setting
  // *second when this was the key's second sighting.
  const Picture* Find(const Key& key, bool* second) {
    *second = false;
    ++tick_;
    for (Slot& s : pictures_)
      if (s.live && s.key == key) {
        s.used = tick_;
        return &s.picture;
      }
    for (Slot& c : candidates_)
      if (c.live && c.key == key) {
        c.key.Release();
        c.live = false;
        *second = true;
        return nullptr;
      }
    Slot& c = candidates_[nextCandidate_];
    nextCandidate_ = (nextCandidate_ + 1) % kCandidates;
    Drop(c);
    c.key = key;
    c.key.Hold();
    c.live = true;
    return nullptr;
  }

  // Keeps a picture made for key (taking its surface), evicting the least recently used one if full.
  const Picture* Keep(const Key& key, Picture picture) {
    Slot* victim = &pictures_[0];
    for (Slot& s : pictures_) {
      if (!s.live) {
        victim = &s;
        break;
      }
      if (s.used < victim->used) victim = &s;
    }
    Drop(*victim);
    victim->key = key;
    victim->key.Hold();
    victim->picture = picture;
    victim->used = tick_;
    victim->live = true;
    return &victim->picture;
  }

  struct Slot {
    Key key{};
    Picture picture;
    std::uint64_t used = 0;
    bool live = false;
  };

  static void Drop(Slot& s) {
    if (s.live) s.key.Release();
    if (s.picture.surface) cairo_surface_destroy(s.picture.surface);
    s = Slot{};
  }

  Slot pictures_[kPictures];
  Slot candidates_[kCandidates];
  int nextCandidate_ = 0;
  std::uint64_t tick_ = 0;
};

// A fresh transparent ARGB32 picture of the device rectangle [left, right) x [top, bottom) relative to
// a drawing's origin, with a context on it whose origin is that drawing's; null when it is empty, too
// large or cannot be made. The caller draws, then destroys the context.
inline cairo_t* BeginPicture(int left, int top, int right, int bottom, Picture* out) {
  const long width = static_cast<long>(right) - left, height = static_cast<long>(bottom) - top;
  if (width <= 0 || height <= 0 || width * height > kMaxPixels) return nullptr;
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = cairo_create(surface);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return nullptr;
  }
  *out = Picture{surface, left, top};
  return cr;
}

// Lays a picture over the back buffer's context with the opacity, its drawing's origin at (x, y).
inline void LayPicture(cairo_t* cr, const Picture& p, int x, int y, double opacity) {
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_surface(cr, p.surface, static_cast<double>(x) + p.left, static_cast<double>(y) + p.top);
  if (opacity < 1.0)
    cairo_paint_with_alpha(cr, opacity);
  else
    cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace kit_cache
