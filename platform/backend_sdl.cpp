// backend_sdl.cpp - the real window, over SDL2 (video only).
//
// Start takes the single-instance lock (instance_lock.h; it is released at shut-down), then opens one
// window of Kit().width x Kit().height with a vsync renderer and a streaming texture the size of the
// back buffer. Only a window system that shows the window to a person will do (X11 or Wayland): SDL's
// offscreen and dummy drivers are refused, so with no display the start fails at once, releases the
// lock and says so in one line on stderr, whatever the log switch. The pump turns SDL events into typed
// text, composition, entry keys and a close, and holds (handling events every 25 ms) while the window
// is unfocused or minimised; a window uncovered, shown or restored during the hold is shown its last
// frame again, since no pass presents and, without a compositor, nobody else redraws it. Text input
// (the input method) is on only while a text entry is active, and the input method is told where that
// entry's caret was last drawn; with none active every key reaches the key state. Present uploads the
// premultiplied pixels, which shown with blending off are the picture over black, and then waits out
// the rest of the refresh period on a running schedule, so a pass lasts one refresh even where vsync
// does nothing (Xvfb).
//
// The pointer is asked of the X server directly (XQueryPointer, through the libX11 SDL already loaded):
// SDL's own global pointer state is a cache refreshed by raw device events, so it misses warps and
// synthetic moves and would report a stale place until the next click. Elsewhere (Wayland) it is SDL's
// global state minus the window's position.
//
// Limits: one window per process. The pointer is not scaled when a fullscreen window stretches the
// picture. The title goes to SDL unchanged (plain ASCII titles show as they are).
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <errno.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/codepage.h"
#include "platform/instance_lock.h"
#include "platform/kit_core.h"

namespace {

// The kit reports its own failures on stderr, and only while its log is switched on (EnableKitLog).
__attribute__((format(printf, 1, 2))) void KitLog(const char* format, ...) {
  if (!Kit().logEnabled) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

// How an environment variable that names a display reads in a message: not set, or its value in quotes,
// cut short and with every byte outside printable ASCII shown as '?'.
std::string DescribeDisplayVariable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::string(name) + " is not set";
  std::string shown;
  for (const char* p = value; *p && shown.size() < 64; ++p) shown += (*p >= 0x20 && *p < 0x7F) ? *p : '?';
  return std::string(name) + " is \"" + shown + "\"";
}

// The one failure reported whatever the log switch: with no display the program ends at once without a
// window, and a person who started it from a terminal must learn why nothing appeared.
void ReportNoDisplay() {
  std::fprintf(stderr, "%s: no display could be opened (%s, %s)\n", Kit().title.c_str(),
               DescribeDisplayVariable("DISPLAY").c_str(), DescribeDisplayVariable("WAYLAND_DISPLAY").c_str());
}

// The SDL video drivers that show a window to a person. SDL falls back on its offscreen driver when
// neither can be reached; a window there could never be seen nor gain the focus.
bool ShowsWindows(const char* driver) {
  return driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
}


// XQueryPointer, named with plain types so this file needs no more of Xlib than SDL_syswm.h brings.
using QueryPointerFn = int (*)(void* display, unsigned long window, unsigned long* root, unsigned long* child,
                               int* rootX, int* rootY, int* winX, int* winY, unsigned int* mask);

struct SdlBackend {
  int lockFd = -1;
  bool sdlStarted = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureWidth = 0, textureHeight = 0;
  bool focused = false;
  bool minimised = false;
  bool closed = false;
  bool presented = false;  // the texture holds a frame
  bool repaint = false;    // the window was uncovered, shown or restored: show the last frame again
  bool textInput = false;  // SDL's text input, and with it the input method, is on
  long long periodNs = 1000000000LL / 60;
  long long deadlineNs = 0;  // the end of the current refresh period; 0 before the first present
  std::string clipboard;     // the last clipboard text read, owned here
  SDL_Rect inputRect{};      // where the input method was last told the caret is
  bool inputRectSet = false;
  // the X server's pointer query, when the window is an X11 window
  void* x11Library = nullptr;
  QueryPointerFn queryPointer = nullptr;
  void* xDisplay = nullptr;
  unsigned long xWindow = 0;
};

SdlBackend& B() {
  static SdlBackend b;
  return b;
}

long long NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Sleeps until the monotonic clock reaches the given time; the kernel's absolute sleep wakes within a
// fraction of a millisecond and does not drift.
void SleepUntilNs(long long when) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(when / 1000000000LL);
  t.tv_nsec = static_cast<long>(when % 1000000000LL);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

// SDL scan code of each classic PC set-1 scan code; 0xE0-extended keys sit at 0x80 | code.
constexpr std::array<SDL_Scancode, 256> MakeScanTable() {
  std::array<SDL_Scancode, 256> t{};
  for (auto& s : t) s = SDL_SCANCODE_UNKNOWN;
  t[0x01] = SDL_SCANCODE_ESCAPE;
  const SDL_Scancode digits[10] = {SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4,
                                   SDL_SCANCODE_5, SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8,
                                   SDL_SCANCODE_9, SDL_SCANCODE_0};
  for (int i = 0; i < 10; ++i) t[0x02 + i] = digits[i];
  t[0x0C] = SDL_SCANCODE_MINUS;
  t[0x0D] = SDL_SCANCODE_EQUALS;
  t[0x0E] = SDL_SCANCODE_BACKSPACE;
  t[0x0F] = SDL_SCANCODE_TAB;
  const SDL_Scancode row1[10] = {SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E, SDL_SCANCODE_R,
                                 SDL_SCANCODE_T, SDL_SCANCODE_Y, SDL_SCANCODE_U, SDL_SCANCODE_I,
                                 SDL_SCANCODE_O, SDL_SCANCODE_P};
  for (int i = 0; i < 10; ++i) t[0x10 + i] = row1[i];
  t[0x1A] = SDL_SCANCODE_LEFTBRACKET;
  t[0x1B] = SDL_SCANCODE_RIGHTBRACKET;
  t[0x1C] = SDL_SCANCODE_RETURN;
  t[0x1D] = SDL_SCANCODE_LCTRL;
  const SDL_Scancode row2[9] = {SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D,
                                SDL_SCANCODE_F, SDL_SCANCODE_G, SDL_SCANCODE_H,
                                SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_L};
  for (int i = 0; i < 9; ++i) t[0x1E + i] = row2[i];
  t[0x27] = SDL_SCANCODE_SEMICOLON;
  t[0x28] = SDL_SCANCODE_APOSTROPHE;
  t[0x29] = SDL_SCANCODE_GRAVE;
  t[0x2A] = SDL_SCANCODE_LSHIFT;
  t[0x2B] = SDL_SCANCODE_BACKSLASH;
  const SDL_Scancode row3[7] = {SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_V,
                                SDL_SCANCODE_B, SDL_SCANCODE_N, SDL_SCANCODE_M};
  for (int i = 0; i < 7; ++i) t[0x2C + i] = row3[i];
  t[0x33] = SDL_SCANCODE_COMMA;
  t[0x34] = SDL_SCANCODE_PERIOD;
  t[0x35] = SDL_SCANCODE_SLASH;
  t[0x36] = SDL_SCANCODE_RSHIFT;
  t[0x37] = SDL_SCANCODE_KP_MULTIPLY;
  t[0x38] = SDL_SCANCODE_LALT;
  t[0x39] = SDL_SCANCODE_SPACE;
  t[0x3A] = SDL_SCANCODE_CAPSLOCK;
  for (int i = 0; i < 10; ++i) t[0x3B + i] = static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i);
  t[0x45] = SDL_SCANCODE_NUMLOCKCLEAR;
  t[0x46] = SDL_SCANCODE_SCROLLLOCK;
  t[0x47] = SDL_SCANCODE_KP_7;
  t[0x48] = SDL_SCANCODE_KP_8;
  t[0x49] = SDL_SCANCODE_KP_9;
  t[0x4A] = SDL_SCANCODE_KP_MINUS;
  t[0x4B] = SDL_SCANCODE_KP_4;
  t[0x4C] = SDL_SCANCODE_KP_5;
  t[0x4D] = SDL_SCANCODE_KP_6;
  t[0x4E] = SDL_SCANCODE_KP_PLUS;
  t[0x4F] = SDL_SCANCODE_KP_1;
  t[0x50] = SDL_SCANCODE_KP_2;
  t[0x51] = SDL_SCANCODE_KP_3;
  t[0x52] = SDL_SCANCODE_KP_0;
  t[0x53] = SDL_SCANCODE_KP_PERIOD;
  t[0x56] = SDL_SCANCODE_NONUSBACKSLASH;
  t[0x57] = SDL_SCANCODE_F11;
  t[0x58] = SDL_SCANCODE_F12;
  t[0x70] = SDL_SCANCODE_INTERNATIONAL2;  // kana
  t[0x73] = SDL_SCANCODE_INTERNATIONAL1;  // ro
  t[0x79] = SDL_SCANCODE_INTERNATIONAL4;  // henkan
  t[0x7B] = SDL_SCANCODE_INTERNATIONAL5;  // muhenkan
  t[0x7D] = SDL_SCANCODE_INTERNATIONAL3;  // yen
  t[0x9C] = SDL_SCANCODE_KP_ENTER;
  t[0x9D] = SDL_SCANCODE_RCTRL;
  t[0xB5] = SDL_SCANCODE_KP_DIVIDE;
  t[0xB7] = SDL_SCANCODE_PRINTSCREEN;
  t[0xB8] = SDL_SCANCODE_RALT;
  t[0xC7] = SDL_SCANCODE_HOME;
  t[0xC8] = SDL_SCANCODE_UP;
  t[0xC9] = SDL_SCANCODE_PAGEUP;
  t[0xCB] = SDL_SCANCODE_LEFT;
  t[0xCD] = SDL_SCANCODE_RIGHT;
  t[0xCF] = SDL_SCANCODE_END;
  t[0xD0] = SDL_SCANCODE_DOWN;
  t[0xD1] = SDL_SCANCODE_PAGEDOWN;
  t[0xD2] = SDL_SCANCODE_INSERT;
  t[0xD3] = SDL_SCANCODE_DELETE;
  t[0xDB] = SDL_SCANCODE_LGUI;
  t[0xDC] = SDL_SCANCODE_RGUI;
  t[0xDD] = SDL_SCANCODE_APPLICATION;
  return t;
}
constexpr std::array<SDL_Scancode, 256> kScanTable = MakeScanTable();

void HandleKey(const SDL_KeyboardEvent& key) {
  const bool shift = (key.keysym.mod & KMOD_SHIFT) != 0;
  const bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
  const bool repeat = key.repeat != 0;
  switch (key.keysym.sym) {
    // Enter and Escape end an entry: a held key acts once. Editing keys repeat as in any text field.
    case SDLK_RETURN:
    case SDLK_KP_ENTER: if (!repeat) KitDeliverEntryKey(EntryKey::Enter, shift); return;
    case SDLK_ESCAPE: if (!repeat) KitDeliverEntryKey(EntryKey::Escape, shift); return;
    case SDLK_BACKSPACE: KitDeliverEntryKey(EntryKey::Backspace, shift); return;
    case SDLK_DELETE: KitDeliverEntryKey(EntryKey::Delete, shift); return;
    case SDLK_LEFT: KitDeliverEntryKey(EntryKey::Left, shift); return;
    case SDLK_RIGHT: KitDeliverEntryKey(EntryKey::Right, shift); return;
    case SDLK_HOME: KitDeliverEntryKey(EntryKey::Home, shift); return;
    case SDLK_END: KitDeliverEntryKey(EntryKey::End, shift); return;
    default: break;
  }
  if (!ctrl) return;
  switch (key.keysym.sym) {
    case SDLK_c: KitDeliverEntryKey(EntryKey::Copy, shift); return;
    case SDLK_x: KitDeliverEntryKey(EntryKey::Cut, shift); return;
    case SDLK_v: KitDeliverEntryKey(EntryKey::Paste, shift); return;
    case SDLK_a: KitDeliverEntryKey(EntryKey::SelectAll, shift); return;
    default: return;
  }
}

void HandleEvent(SdlBackend& b, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: b.closed = true; break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: b.closed = true; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: b.focused = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: b.focused = false; break;
        case SDL_WINDOWEVENT_MINIMIZED: b.minimised = true; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          b.minimised = false;
          b.repaint = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN: b.repaint = true; break;
        default: break;
      }
      break;
    case SDL_TEXTINPUT: KitDeliverTypedText(e.text.text); break;
    case SDL_TEXTEDITING: KitDeliverComposition(e.edit.text, e.edit.start); break;
#if SDL_VERSION_ATLEAST(2, 0, 22)
    case SDL_TEXTEDITING_EXT:
      // A composition longer than the plain event holds; SDL hands over the string.
      KitDeliverComposition(e.editExt.text ? e.editExt.text : "", e.editExt.start);
      SDL_free(e.editExt.text);
      break;
#endif
    case SDL_KEYDOWN: HandleKey(e.key); break;
    default: break;
  }
}

// Finds the X display and window behind the SDL window, and XQueryPointer in the libX11 that SDL has
// loaded (RTLD_NOLOAD: nothing new is loaded). Leaves queryPointer null when any of it is missing.
void FindPointerQuery(SdlBackend& b) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(b.window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  b.x11Library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!b.x11Library) return;
  b.queryPointer = reinterpret_cast<QueryPointerFn>(dlsym(b.x11Library, "XQueryPointer"));
  b.xDisplay = info.info.x11.display;
  b.xWindow = info.info.x11.window;
  if (!b.queryPointer || !b.xDisplay || !b.xWindow) b.queryPointer = nullptr;
#else
  (void)b;
#endif
}

// Tells the input method where the active entry's caret was drawn, so that its composition and
// candidate windows open beside it; only when the place changed.
void PlaceInputMethod(SdlBackend& b) {
  SDL_Rect r{};
  if (!KitEntryCaretRect(&r.x, &r.y, &r.w, &r.h)) return;
  if (b.inputRectSet && SDL_RectEquals(&r, &b.inputRect)) return;
  SDL_SetTextInputRect(&r);
  b.inputRect = r;
  b.inputRectSet = true;
}

// Shows the last frame presented once more; nothing before the first present.
void Repaint(SdlBackend& b) {
  b.repaint = false;
  if (!b.presented) return;
  SDL_RenderClear(b.renderer);
  SDL_RenderCopy(b.renderer, b.texture, nullptr, nullptr);
  SDL_RenderPresent(b.renderer);
}

void MakeActive(SdlBackend& b) {
  // With no window manager nobody hands the new window the input focus; ask for it ourselves. Under a
  // window manager these are requests it may grant or ignore.
  SDL_RaiseWindow(b.window);
  SDL_SetWindowInputFocus(b.window);
  SDL_PumpEvents();
  const Uint32 flags = SDL_GetWindowFlags(b.window);
  b.focused = (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
  b.minimised = (flags & SDL_WINDOW_MINIMIZED) != 0;
}

}  // namespace

int BackendStart() {
  SdlBackend& b = B();
  KitCore& k = Kit();
  b.closed = false;
  b.deadlineNs = 0;
  b.presented = b.repaint = false;
  if (TakeInstanceLock(k.title, &b.lockFd) == 0) return -1;  // another copy runs: no window at all

#if SDL_VERSION_ATLEAST(2, 0, 22)
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
#endif
  // Ask only for the window systems a person sees; SDL would otherwise fall back on offscreen. A driver
  // named in SDL_VIDEODRIVER still wins over this hint, so the driver SDL started is checked as well.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    KitLog("%s: cannot start the display: %s\n", k.title.c_str(), SDL_GetError());
    ReportNoDisplay();
    return -1;
  }
  b.sdlStarted = true;
  if (!ShowsWindows(SDL_GetCurrentVideoDriver())) {
    KitLog("%s: the video driver \"%s\" shows no window\n", k.title.c_str(), SDL_GetCurrentVideoDriver());
    ReportNoDisplay();
    return -1;
  }
  // SDL switches text input on when it starts; it stays off until a text entry is active.
  SDL_StopTextInput();
  b.textInput = false;

  Uint32 flags = SDL_WINDOW_SHOWN;
  if (k.windowed != 1) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  char title[1024];  // the title is CP932 like all the kit's text; the window system takes UTF-8
  Cp932ToUtf8(k.title.c_str(), title, sizeof title);
  b.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, k.width,
                              k.height, flags);
  if (!b.window) {
    KitLog("%s: cannot open the window: %s\n", k.title.c_str(), SDL_GetError());
    return -1;
  }
  b.renderer = SDL_CreateRenderer(b.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!b.renderer) b.renderer = SDL_CreateRenderer(b.window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_PRESENTVSYNC);
  if (!b.renderer) {
    KitLog("%s: cannot draw to the window: %s\n", k.title.c_str(), SDL_GetError());
    return -1;
  }
  // Keep the picture's shape when a fullscreen window is larger than the back buffer.
  SDL_RenderSetLogicalSize(b.renderer, k.width, k.height);
  b.texture = SDL_CreateTexture(b.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, k.width,
                                k.height);
  if (!b.texture || SDL_SetTextureBlendMode(b.texture, SDL_BLENDMODE_NONE) != 0) {
    KitLog("%s: cannot make the picture texture: %s\n", k.title.c_str(), SDL_GetError());
    return -1;
  }
  b.textureWidth = k.width;
  b.textureHeight = k.height;

  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(b.window);
  int hz = 60;
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 20 &&
      mode.refresh_rate <= 1000)
    hz = mode.refresh_rate;
  b.periodNs = 1000000000LL / hz;

  FindPointerQuery(b);
  MakeActive(b);
  b.inputRectSet = false;
  return 0;
}

void BackendShutDown() {
  SdlBackend& b = B();
  if (b.sdlStarted) SDL_StopTextInput();
  if (b.texture) SDL_DestroyTexture(b.texture);
  if (b.renderer) SDL_DestroyRenderer(b.renderer);
  if (b.window) SDL_DestroyWindow(b.window);
  if (b.sdlStarted) SDL_Quit();
  b.texture = nullptr;
  b.renderer = nullptr;
  b.window = nullptr;
  b.sdlStarted = false;
  b.textureWidth = b.textureHeight = 0;
  b.focused = b.minimised = false;
  b.presented = b.repaint = b.textInput = false;
  b.clipboard.clear();
  b.queryPointer = nullptr;
  b.xDisplay = nullptr;
  b.xWindow = 0;
  if (b.x11Library) dlclose(b.x11Library);
  b.x11Library = nullptr;
  ReleaseInstanceLock(&b.lockFd);
}

int BackendPump() {
  SdlBackend& b = B();
  if (!b.window) return -1;
  PlaceInputMethod(b);
  SDL_Event e;
  while (!b.closed && SDL_PollEvent(&e)) HandleEvent(b, e);
  // Hold while the window is inactive, still answering the system: clipboard requests, and the last
  // frame shown again whenever the window is uncovered, shown or restored.
  while (!b.closed && (!b.focused || b.minimised)) {
    if (b.repaint) Repaint(b);
    if (SDL_WaitEventTimeout(&e, 25)) {
      HandleEvent(b, e);
      while (!b.closed && SDL_PollEvent(&e)) HandleEvent(b, e);
    }
  }
  b.repaint = false;  // active: the pass about to run presents a fresh frame
  if (b.closed) {
    Kit().quitRequested = true;
    return -1;
  }
  return 0;
}

int BackendPresent(const unsigned char* pixels, int stride) {
  SdlBackend& b = B();
  if (!b.renderer || !b.texture || !pixels || stride < b.textureWidth * 4) return -1;
  if (SDL_UpdateTexture(b.texture, nullptr, pixels, stride) != 0) return -1;
  if (SDL_RenderClear(b.renderer) != 0) return -1;
  if (SDL_RenderCopy(b.renderer, b.texture, nullptr, nullptr) != 0) return -1;
  SDL_RenderPresent(b.renderer);
  b.presented = true;

  // One present per refresh period. Where vsync works the present itself took the period and this waits
  // about nothing; where it does nothing this is what paces the loop.
  const long long now = NowNs();
  if (b.deadlineNs == 0) b.deadlineNs = now;
  b.deadlineNs += b.periodNs;
  if (now - b.deadlineNs > b.periodNs) {
    b.deadlineNs = now;  // far behind (a stall, a held pump): start the schedule again from here
  } else if (now < b.deadlineNs) {
    SleepUntilNs(b.deadlineNs);
  }
  return 0;
}

void BackendMouse(int* x, int* y, int* buttons) {
  SdlBackend& b = B();
  int px = 0, py = 0, bits = 0;
  unsigned long root = 0, child = 0;
  int rootX = 0, rootY = 0;
  unsigned int mask = 0;
  if (b.queryPointer &&
      b.queryPointer(b.xDisplay, b.xWindow, &root, &child, &rootX, &rootY, &px, &py, &mask) != 0) {
    // Window-relative already and unclipped. Core button masks: 1 << 8 left, 1 << 9 middle, 1 << 10 right.
    if (mask & (1u << 8)) bits |= 1;
    if (mask & (1u << 10)) bits |= 2;
    if (mask & (1u << 9)) bits |= 4;
  } else if (b.window) {
    // The pointer is on another screen of the display, or this is not X11: SDL's global state.
    int gx = 0, gy = 0, wx = 0, wy = 0;
    const Uint32 state = SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(b.window, &wx, &wy);
    px = gx - wx;
    py = gy - wy;
    if (state & SDL_BUTTON_LMASK) bits |= 1;
    if (state & SDL_BUTTON_RMASK) bits |= 2;
    if (state & SDL_BUTTON_MMASK) bits |= 4;
  }
  if (x) *x = px;
  if (y) *y = py;
  if (buttons) *buttons = bits;
}

int BackendKeyDown(int keyCode) {
  if (!B().window || keyCode < 0 || keyCode > 255) return 0;
  const SDL_Scancode sc = kScanTable[static_cast<size_t>(keyCode)];
  if (sc == SDL_SCANCODE_UNKNOWN) return 0;
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  return (keys && sc < count && keys[sc]) ? 1 : 0;
}

void BackendTextInput(bool on) {
  SdlBackend& b = B();
  if (!b.sdlStarted) return;
  // Stopping resets the input method, which drops its composition: so an entry made active always
  // starts with nothing composed, and nothing composed is left behind when no entry is active.
  if (b.textInput) SDL_StopTextInput();
  if (on) {
    SDL_StartTextInput();
    b.inputRectSet = false;  // tell the input method where the new entry's caret is
  }
  b.textInput = on;
}

const char* BackendClipboardText() {
  SdlBackend& b = B();
  b.clipboard.clear();
  if (!b.sdlStarted) return b.clipboard.c_str();
  char* text = SDL_GetClipboardText();  // "" when there is none; always ours to free
  if (text) {
    b.clipboard = text;
    SDL_free(text);
  }
  return b.clipboard.c_str();
}

void BackendSetClipboardText(const char* utf8) {
  if (!B().sdlStarted) return;
  SDL_SetClipboardText(utf8 ? utf8 : "");
}
