// kit.h - the operations the name plate editor calls, and nothing else.
//
// Our own small platform kit: a 32-bit back buffer with alpha, images loaded from PNG files, fonts by
// face name, text in the CP932 multibyte code page, keyboard and mouse state, a paced present, and the
// file search that counts the rank badges. Every operation is immediate and runs on the caller's thread.
//
// Promises that hold for every operation:
//  - Handles are plain integers; -1 names nothing. An operation given a handle that names nothing does
//    nothing and gives -1. Nothing here crashes on a bad handle, a null pointer or an absurd size.
//  - Text is CP932 bytes ended by a zero byte, taken as plain text: no byte of it is read as formatting.
//  - Paths are handed to the file system unchanged (on Linux they are UTF-8 bytes), relative to the
//    working directory.
//  - Before StartKit has succeeded (or after ShutDownKit) nothing can be loaded or created: those calls
//    give -1.
#pragma once

#include <cstdint>

// ---- configuration, recorded before StartKit and applied by it ----
int EnableKitLog(int enable);                 // 0: the kit writes no log file (it never writes one)
int SetWindowTitle(const char* title);        // the window's title; also names the single-instance lock
int ChangeWindowMode(int windowed);           // 1: windowed
int RequestScreenMode(int width, int height, int colourBits, int refreshRate);
int SelectWindowStyle(int style);             // 0..11; 7: caption and boxes, no sizing border

// ---- life cycle ----
int StartKit();      // creates the window and the back buffer; 0, or -1 (another copy runs, no display)
int ShutDownKit();   // closes the window, frees every image, font, text entry and search; 0 or -1

// ---- frame ----
unsigned int PackColour(int red, int green, int blue);  // 0x00RRGGBB, each clamped to 0..255
int SelectDrawTarget(int target);                       // -2: the back buffer
struct KitRect { int left, top, right, bottom; };
int ClearTarget(const KitRect* rect);                   // nullptr: all; fills black, alpha 0; gives 0
int PumpMessages();  // handles waiting events; holds while the window is inactive; -1 once closed
int PresentFrame();  // shows the back buffer, one call per display refresh; -1 when not running/closed

// ---- input ----
int ReadMousePosition(int* x, int* y);  // client-area coordinates, not clipped to the window
int ReadMouseButtons();                 // bit 0 left, bit 1 right, bit 2 middle
int ReadKeyState(int keyCode);          // 1 while down, by keyboard scan code (Space 0x39, Left 0xCB ...)

// ---- images ----
// The most pixel memory all loaded images may hold together: 512 MiB (an image takes 4 bytes a pixel),
// far above what a real picture set needs. ShutDownKit frees them all and gives it back.
constexpr std::uint64_t kImageMemoryBudget = std::uint64_t{512} << 20;
// PNG of any kind, at most 8192 pixels on a side. -1 when missing, corrupt, too large on a side, or when
// it would take the loaded images past kImageMemoryBudget (refused before its pixels are allocated).
int LoadImageFile(const char* path, int mode);

// ---- drawing into the back buffer (clipped to it; a handle that names nothing draws nothing, gives -1) ----
// The whole image, unscaled, top-left at (x, y). transparent 1: blended through the image's alpha;
// 0: drawn opaque (the image as it would look on black).
int DrawImageAt(int x, int y, int image, int transparent);
// The image scaled by `scale` both ways, turned by `angle` radians about its centre, mirrored left to
// right when `mirror` is 1, with its centre (half its width, half its height) on (x, y).
int DrawImageCentredScaled(int x, int y, double scale, double angle, int image, int transparent, int mirror);
// A box covering columns x1..x2-1 and rows y1..y2-1; filled 1, or a one-pixel outline when 0.
int PaintRectangle(int x1, int y1, int x2, int y2, unsigned int colour, int filled);
// An anti-aliased rounded rectangle between two float corners, each corner's quarter ellipse (radii rx,
// ry) traced through `segments` points; filled 1, or outlined `thickness` wide when 0.
int FillRoundRectSmooth(float x1, float y1, float x2, float y2, float rx, float ry, int segments,
                        unsigned int colour, int filled, float thickness);

// An anti-aliased triangle between three float corners; filled 1, or outlined `thickness` wide when 0.
int FillTriangleSmooth(float x1, float y1, float x2, float y2, float x3, float y3, unsigned int colour,
                       int filled, float thickness);
// How the drawing operations above and the text below lay their pixels over the back buffer, from now
// until the next call. Mode 0: normal drawing (the parameter has no effect). Mode 1: alpha blending, each
// drawing laid over the target with the opacity parameter/255, the parameter clamped to 0..255. Any
// other mode gives -1 and changes nothing. StartKit puts mode 0 in force.
int SelectBlendMode(int mode, int parameter);

// ---- saving ----
// Writes columns x1..x2-1, rows y1..y2-1 of the back buffer, as drawn so far, to a PNG file: 8-bit RGBA
// (colour type 6), unpremultiplied, chunks IHDR, IDAT, IEND only, zlib's default level. The rectangle
// must satisfy 0 <= x1 < x2 <= width and 0 <= y1 < y2 <= height, else -1 and nothing is touched.
// The file is replaced whole or not at all: a temporary file in the same folder is renamed over it. A
// target that is read-only, or that the system refuses to replace, is left alone. `compression` is
// accepted and changes nothing. Gives 0 once the rectangle was read, or -1; a failed write is not
// reported (the old file then stays as it was).
int SaveRectAsPng(int x1, int y1, int x2, int y2, const char* fileName, int compression);

// ---- fonts and text ----
// fontType: bit 0 edge, bit 1 anti-aliased. thickness t asks for weight 100*t on a 0..1000 scale.
// edgeSize -1 means 1. charSet -1 is the kit's code page. handle -1 makes a new font.
int CreateFontToHandle(const char* faceName, int size, int thickness, int fontType, int charSet,
                       int edgeSize, int italic, int handle);
// Width in pixels of the longest line of the text drawn unscaled, cut toward zero; -1 for no font.
int MeasureTextWidth(int font, const char* text);
// Draw with the top-left of the first character cell at (x, y); a line feed starts a new line.
int DrawTextLine(int x, int y, unsigned int colour, int font, const char* text);
int DrawTextLineScaled(int x, int y, double scaleX, double scaleY, unsigned int colour, int font,
                       const char* text);

// ---- single-line text entries (at most 256 at a time) ----
// Text is kept in CP932: a single-byte character counts 1 towards the byte maximum, a double-byte one 2.
// Typed text (and pasted text) reaches only the active entry, inside PumpMessages, character by
// character: characters CP932 cannot hold and control characters (line feeds included) are dropped; a
// character that would make the text longer than the maximum first removes whole characters from the
// end of the text until it fits and is then inserted at the caret (a character longer than the maximum
// itself is dropped). What was typed while no entry was active is discarded. The editing keys are
// Backspace, Delete, Left, Right, Home, End (with Shift they select), Ctrl+A, and Ctrl+C/X/V with the
// system clipboard; typing replaces a selection. The input method's unfinished text is shown at the
// caret and is not part of the text. Enter ends an entry (state 1); Esc cancels it (state 2) when
// cancelling is on and does nothing otherwise. Either way the entry is no longer active and keeps its
// text. Handles count up and are never given out twice in a run of the process.
// A new, empty, inactive entry holding at most maxBytes (1..256) bytes; -1 for a maximum outside that
// range, for lineFeeds other than 0 (entries are single-line only), when 256 entries exist, when memory
// runs out, or while the kit is not running. The three character options, when non-zero, admit only
// single-byte characters, only the digits 0-9, or only double-byte characters; set together, all apply.
int CreateTextEntry(int maxBytes, int escCancels, int singleByteOnly, int digitsOnly, int doubleByteOnly,
                    int lineFeeds);
// The entry becomes the one that receives typing (an unfinished composition is dropped); -1 leaves none
// active and gives 0. An entry that Enter or Esc has ended cannot be made active again: -1.
int ActivateTextEntry(int entry);
// Draws the entry's text with its top-left at (x, y) in the kit's default font (16 px) in white and,
// while the entry is the active one, the selection behind it, the input method's unfinished text
// (underlined) and a steady white caret two pixels wide and as tall as the text; under the blend mode
// in force. -1 (nothing drawn) for an entry that names nothing or has ended.
int DrawTextEntry(int x, int y, int entry);
// Copies the text and its zero byte into buffer, which must hold the entry's maximum plus one byte
// (never more is written); 0, also after Enter or Esc. -1 and nothing written for no entry or no buffer.
int ReadTextEntry(char* buffer, int entry);
int QueryTextEntry(int entry);   // 0 while being typed into, 1 after Enter, 2 after Esc, -1 for none
int DeleteTextEntry(int entry);  // frees the entry; if it was active, none is; 0, or -1 for none

// ---- file search (counts the entries whose names match a pattern such as "dir/*.png") ----
using SearchHandle = std::intptr_t;
constexpr SearchHandle kInvalidSearch = -1;
struct KitFindData {
  unsigned int attributes;  // 0x10 for a folder, 0x80 for a plain file
  char name[260];           // the entry's name, ended by a zero byte (cut when longer)
};
// Positioned on the first match, or kInvalidSearch when nothing matches or the folder is missing.
SearchHandle FindFirstFileA(const char* pattern, KitFindData* data);
// Non-zero when it moved on to a further match; 0 when none is left (the search is then released).
int FindNextFileA(SearchHandle search, KitFindData* data);
