// kit_core.h - state shared by the kit's parts and its backend; not for the editor.
//
// The kit is one set of globals on the caller's thread: the recorded configuration, the back buffer
// (a cairo ARGB32 image surface, premultiplied alpha), and the tables of images, fonts, text entries
// and searches, each freed by ShutDownKit.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <string>

struct KitCore {
  // configuration recorded before StartKit
  bool logEnabled = true;
  std::string title = "Kit";
  int windowed = 0;
  int width = 640, height = 480, colourBits = 32, refreshRate = 60;
  int windowStyle = 0;

  // run state
  bool running = false;        // StartKit succeeded and ShutDownKit has not run
  bool quitRequested = false;  // the window was closed; sticky until ShutDownKit
  int drawTarget = -2;
  int blendMode = 0;       // SelectBlendMode's mode: 0 normal, 1 alpha blending
  int blendParameter = 0;  // 0..255, the opacity of mode 1

  // the back buffer; null while not running
  cairo_surface_t* backBuffer = nullptr;
  cairo_t* cr = nullptr;  // drawing context on the back buffer, made once at start
};

KitCore& Kit();

// Tables of the kit's objects; each frees everything it holds (called by ShutDownKit).
void FreeAllImages();
void FreeAllFonts();
void FreeAllSearches();
void FreeAllTextEntries();

// The opacity every drawing is laid over the back buffer with: 1 in mode 0, parameter/255 in mode 1.
double KitDrawOpacity();
// A drawing made of overlapping parts (an edge under its text, an image over black) is laid down under
// alpha blending as one picture with the opacity: KitBeginOpacityGroup with the opacity before its
// parts collects them apart when it is below 1; KitEndOpacityGroup with the same opacity after them lays
// them down.
void KitBeginOpacityGroup(cairo_t* cr, double opacity);
void KitEndOpacityGroup(cairo_t* cr, double opacity);

// The drawing caches (draw_cache.h) of scaled images and of text lines; each gives up every picture and
// reference it holds (called by ShutDownKit, before the images and fonts are freed).
void KitForgetPlacedImages();
void KitForgetTextPictures();

// The image behind a handle, or null when the handle names none.
cairo_surface_t* KitImage(int handle);

// Text input that the backend hands to the active text entry, inside PumpMessages.
enum class EntryKey { Enter, Escape, Backspace, Delete, Left, Right, Home, End, Copy, Cut, Paste, SelectAll };
void KitDeliverTypedText(const char* utf8);                 // committed text, UTF-8
void KitDeliverComposition(const char* utf8, int cursor);   // the input method's unfinished text
void KitDeliverEntryKey(EntryKey key, bool shift);
// Where the active entry's caret was last drawn, in back-buffer pixels, so the backend can place the
// input method's window beside it. False while no active entry has been drawn since it became active.
bool KitEntryCaretRect(int* x, int* y, int* width, int* height);

// The kit's default font (fonts.cpp), for its own drawing of text entries: the default face at 16 px,
// anti-aliased, no edge; made on first use while the kit runs, freed by FreeAllFonts, named by no handle.
// Gives the advance width in pixels of the CP932 bytes (unhinted, so the widths of the runs of a text add
// up to the width of the whole); with a context it also shows them there, the top-left of the character
// cell at (x, y), in the context's source, setting the context's font and anti-aliasing (the caller
// saves and restores it). -1 when the font cannot be made.
double KitDefaultFontText(cairo_t* cr, double x, double y, const char* cp932, size_t bytes);
// The default font's line height in whole pixels (the height of an entry's caret), or 0 without it.
int KitDefaultFontHeight();
