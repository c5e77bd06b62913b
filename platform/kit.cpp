// kit.cpp - the kit's configuration, life cycle, frame and input operations, and the call trace.
//
// The configuration calls only record their values; StartKit applies them: it makes the back buffer
// (width x height, ARGB32 with alpha, premultiplied) and asks the linked backend for its window.
#include <algorithm>
#include <cstring>

#include "platform/backend.h"
#include "platform/kit.h"
#include "platform/kit_core.h"
#include "platform/trace.h"

// Null means KitReport does nothing; SetKitObserver sets the observer and its user pointer
// together.
KitObserver g_kitObserver = nullptr;
static void* g_kitObserverUser = nullptr;

void SetKitObserver(KitObserver observer, void* user) {
  g_kitObserver = observer;
  g_kitObserverUser = user;
}

// Forwards at most 12 arguments: a call reported with 15 reaches the observer with argCount 12 and
// only the first 12 values copied.
void KitReport(const char* op, const char* text, int argCount, const double* args) {
  if (!g_kitObserver) return;
  KitCall call{};
  call.op = op;
  call.argCount = argCount > 12 ? 12 : argCount;
  for (int i = 0; i < call.argCount; ++i) call.args[i] = args[i];
  call.text = text;
  g_kitObserver(call, g_kitObserverUser);
}

// A function-local static, so the core is built on the first call to Kit() and every caller shares
// the same one.
KitCore& Kit() {
  static KitCore core;
  return core;
}

int EnableKitLog(int enable) {
  KitTrace("EnableKitLog", nullptr, enable);
  Kit().logEnabled = enable != 0;
  return 0;
}

int SetWindowTitle(const char* title) {
  KitTrace("SetWindowTitle", title);
  if (!title) return -1;
  Kit().title = title;
  return 0;
}

int ChangeWindowMode(int windowed) {
  KitTrace("ChangeWindowMode", nullptr, windowed);
  Kit().windowed = windowed;
  return 0;
}

int RequestScreenMode(int width, int height, int colourBits, int refreshRate) {
  KitTrace("RequestScreenMode", nullptr, width, height, colourBits, refreshRate);
  // The size is checked before the running state, so a bad size gives -1 whether or not the kit
  // has started.
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return -1;
  KitCore& k = Kit();
  if (k.running) return -1;  // the back buffer is made at start and keeps its size
  k.width = width;
  k.height = height;
  k.colourBits = colourBits;
  k.refreshRate = refreshRate;
  return 0;
}

int SelectWindowStyle(int style) {
  KitTrace("SelectWindowStyle", nullptr, style);
  // Styles 0 to 11 are accepted; anything else gives -1 and leaves the recorded style unchanged.
  if (style < 0 || style > 11) return -1;
  Kit().windowStyle = style;
  return 0;
}

static void FreeBackBuffer(KitCore& k) {
  if (k.cr) cairo_destroy(k.cr);
  if (k.backBuffer) cairo_surface_destroy(k.backBuffer);
  k.cr = nullptr;
  k.backBuffer = nullptr;
}

// Each start clears the quit request and the blend state, so a kit restarted after a shutdown
// begins from the same state as the first start.
int StartKit() {
  KitTrace("StartKit", nullptr);
  KitCore& k = Kit();
  if (k.running) return -1;
  k.quitRequested = false;
  k.blendMode = 0;
  k.blendParameter = 0;
  k.backBuffer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, k.width, k.height);
  if (cairo_surface_status(k.backBuffer) != CAIRO_STATUS_SUCCESS) {
    FreeBackBuffer(k);
    return -1;
  }
  k.cr = cairo_create(k.backBuffer);
  // On a backend failure the partial backend is shut down and the buffer freed, and running stays
  // false, so StartKit may be called again.
  if (BackendStart() != 0) {
    BackendShutDown();
    FreeBackBuffer(k);
    return -1;
  }
  k.running = true;
  return 0;
}

// Every resource table is emptied before the backend and back buffer go; the quit request is
// cleared so a later StartKit can pump again.
int ShutDownKit() {
  KitTrace("ShutDownKit", nullptr);
  KitCore& k = Kit();
  if (!k.running) return -1;
  FreeAllTextEntries();
  KitForgetPlacedImages();
  KitForgetTextPictures();
  FreeAllFonts();
  FreeAllImages();
  FreeAllSearches();
  BackendShutDown();
  FreeBackBuffer(k);
  k.running = false;
  k.quitRequested = false;
  return 0;
}

// Each channel is clamped to 0..255 before packing: (300, -5, 16) gives 0xFF0010.
unsigned int PackColour(int red, int green, int blue) {
  KitTrace("PackColour", nullptr, red, green, blue);
  return (static_cast<unsigned>(std::clamp(red, 0, 255)) << 16) |
         (static_cast<unsigned>(std::clamp(green, 0, 255)) << 8) | static_cast<unsigned>(std::clamp(blue, 0, 255));
}

int SelectDrawTarget(int target) {
  KitTrace("SelectDrawTarget", nullptr, target);
  if (target != -2) return -1;  // the back buffer is the only target
  Kit().drawTarget = target;
  return 0;
}

// Sets pixels to all-zero bytes, which in premultiplied ARGB32 is transparent black; right and
// bottom are exclusive.
int ClearTarget(const KitRect* rect) {
  KitCore& k = Kit();
  if (rect)
    KitTrace("ClearTarget", nullptr, rect->left, rect->top, rect->right, rect->bottom);
  else
    KitTrace("ClearTarget", nullptr);
  if (!k.backBuffer) return 0;
  // The bytes are written directly, so pending cairo drawing is flushed first and the surface is
  // marked dirty afterwards.
  cairo_surface_flush(k.backBuffer);
  unsigned char* data = cairo_image_surface_get_data(k.backBuffer);
  const int stride = cairo_image_surface_get_stride(k.backBuffer);
  int left = 0, top = 0, right = k.width, bottom = k.height;
  // The rectangle is clipped to the buffer: {-10, 5, 20, 7} clears rows 5 and 6, pixels 0 to 19;
  // an empty or reversed rectangle clears nothing.
  if (rect) {
    left = rect->left < 0 ? 0 : rect->left;
    top = rect->top < 0 ? 0 : rect->top;
    right = rect->right > k.width ? k.width : rect->right;
    bottom = rect->bottom > k.height ? k.height : rect->bottom;
  }
  if (!rect) {
    std::memset(data, 0, static_cast<size_t>(stride) * k.height);
  } else if (left < right) {
    for (int y = top; y < bottom; ++y)
      std::memset(data + static_cast<size_t>(y) * stride + left * 4, 0, static_cast<size_t>(right - left) * 4);
  }
  cairo_surface_mark_dirty(k.backBuffer);
  return 0;
}

int PumpMessages() {
  KitTrace("PumpMessages", nullptr);
  KitCore& k = Kit();
  // After a quit request, pumping and presenting give -1 without reaching the backend.
  if (!k.running || k.quitRequested) return -1;
  return BackendPump();
}

int PresentFrame() {
  KitTrace("PresentFrame", nullptr);
  KitCore& k = Kit();
  if (!k.running || k.quitRequested) return -1;
  // Flushing ensures pending drawing has reached the pixel data the backend reads.
  cairo_surface_flush(k.backBuffer);
  return BackendPresent(cairo_image_surface_get_data(k.backBuffer), cairo_image_surface_get_stride(k.backBuffer));
}

// Either pointer may be null; when the kit is not running both read 0 and the result is -1.
int ReadMousePosition(int* x, int* y) {
  int mx = 0, my = 0, buttons = 0;
  if (Kit().running) BackendMouse(&mx, &my, &buttons);
  if (x) *x = mx;
  if (y) *y = my;
  KitTrace("ReadMousePosition", nullptr, mx, my);
  return Kit().running ? 0 : -1;
}

// Gives 0 when the kit is not running.
int ReadMouseButtons() {
  int mx = 0, my = 0, buttons = 0;
  if (Kit().running) BackendMouse(&mx, &my, &buttons);
  KitTrace("ReadMouseButtons", nullptr, buttons);
  return buttons;
}

int ReadKeyState(int keyCode) {
  // Codes outside 0..255 read as up without asking the backend.
  const int down = (Kit().running && keyCode >= 0 && keyCode < 256) ? BackendKeyDown(keyCode) : 0;
  KitTrace("ReadKeyState", nullptr, keyCode, down);
  return down;
}
