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
int LoadImageFile(const char* path, int mode);  // PNG of any kind; -1 when missing, corrupt or too large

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
