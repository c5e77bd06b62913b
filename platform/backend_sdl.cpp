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
// The pointer is asked of the X server directly (XQueryPointer), once a pass, so that a pass reads its
// place and its buttons from one moment: SDL's own global pointer state is a cache refreshed by raw
// device events, so it misses warps and synthetic moves and would report a stale place until the next
// click. Elsewhere (Wayland) it is SDL's global state minus the window's position.
//
// On X11 the key state is the kit's own, kept from the key events that the X server delivers to the
// window (delivered_keys.h), on a second connection of the kit's that selects the window's key and focus
// events: every client that selects them is sent the same events, so this one sees each key the window
// is sent, before and whatever the input method takes of it (SDL leaves out of its own key state the
// keys the input method uses: Space that converts, the arrows inside a composition). A key that the
// server delivers to another program (a shortcut it grabbed, any key while it holds the keyboard) is
// not sent to the window and never reads down. The events are read in the pump with the rest, so a key
// read costs no round trip to the server, and each pump hands the coming pass those it can see apart, in
// order (delivered_keys.h): taps quicker than a pass, even a burst of them, act once each, and a quick
// chord is read whole. Keys are found by the keycode that the server's keyboard description gives the
// key's name. Elsewhere (Wayland, an X server without the keyboard extension, or no second connection)
// it is SDL's key state.
//
// Limits: one window per process. The pointer is not scaled when a fullscreen window stretches the
// picture. The title goes to SDL unchanged (plain ASCII titles show as they are).
#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#endif
#include <errno.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/backend.h"
#include "platform/codepage.h"
#include "platform/delivered_keys.h"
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

// The environment names a Wayland display to connect to: by name, or as a socket handed down.
bool NamesWaylandDisplay() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return (name && *name) || std::getenv("WAYLAND_SOCKET");
}

// The SDL video drivers that show a window to a person. SDL falls back on its offscreen driver when
// neither can be reached; a window there could never be seen nor gain the focus.
bool ShowsWindows(const char* driver) {
  return driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
}


// Each key the kit knows, by its classic PC set-1 scan code (0xE0-extended keys sit at 0x80 | code): the
// SDL scan code, and the X keyboard's name for the same place on the keyboard. X key names are what a
// keymap's symbols are written against, so they stay with the key's position whatever the server's
// keycode numbering (the evdev set of Xorg, Xvfb and Xwayland, or the older xfree86 set) and whatever the
// layout; the few keys that the two sets name differently have a second name. (A keysym per scan code
// would follow the layout instead, and would find Q where A is on a French keyboard.)
struct KeyRow {
  int code;
  SDL_Scancode sdl;
  const char* xName;
  const char* xOtherName;
};
constexpr KeyRow kKeyRows[] = {
    {0x01, SDL_SCANCODE_ESCAPE, "ESC", nullptr},
    {0x02, SDL_SCANCODE_1, "AE01", nullptr},
    {0x03, SDL_SCANCODE_2, "AE02", nullptr},
    {0x04, SDL_SCANCODE_3, "AE03", nullptr},
    {0x05, SDL_SCANCODE_4, "AE04", nullptr},
    {0x06, SDL_SCANCODE_5, "AE05", nullptr},
    {0x07, SDL_SCANCODE_6, "AE06", nullptr},
    {0x08, SDL_SCANCODE_7, "AE07", nullptr},
    {0x09, SDL_SCANCODE_8, "AE08", nullptr},
    {0x0A, SDL_SCANCODE_9, "AE09", nullptr},
    {0x0B, SDL_SCANCODE_0, "AE10", nullptr},
    {0x0C, SDL_SCANCODE_MINUS, "AE11", nullptr},
    {0x0D, SDL_SCANCODE_EQUALS, "AE12", nullptr},
    {0x0E, SDL_SCANCODE_BACKSPACE, "BKSP", nullptr},
    {0x0F, SDL_SCANCODE_TAB, "TAB", nullptr},
    {0x10, SDL_SCANCODE_Q, "AD01", nullptr},
    {0x11, SDL_SCANCODE_W, "AD02", nullptr},
    {0x12, SDL_SCANCODE_E, "AD03", nullptr},
    {0x13, SDL_SCANCODE_R, "AD04", nullptr},
    {0x14, SDL_SCANCODE_T, "AD05", nullptr},
    {0x15, SDL_SCANCODE_Y, "AD06", nullptr},
    {0x16, SDL_SCANCODE_U, "AD07", nullptr},
    {0x17, SDL_SCANCODE_I, "AD08", nullptr},
    {0x18, SDL_SCANCODE_O, "AD09", nullptr},
    {0x19, SDL_SCANCODE_P, "AD10", nullptr},
    {0x1A, SDL_SCANCODE_LEFTBRACKET, "AD11", nullptr},
    {0x1B, SDL_SCANCODE_RIGHTBRACKET, "AD12", nullptr},
    {0x1C, SDL_SCANCODE_RETURN, "RTRN", nullptr},
    {0x1D, SDL_SCANCODE_LCTRL, "LCTL", nullptr},
    {0x1E, SDL_SCANCODE_A, "AC01", nullptr},
    {0x1F, SDL_SCANCODE_S, "AC02", nullptr},
    {0x20, SDL_SCANCODE_D, "AC03", nullptr},
    {0x21, SDL_SCANCODE_F, "AC04", nullptr},
    {0x22, SDL_SCANCODE_G, "AC05", nullptr},
    {0x23, SDL_SCANCODE_H, "AC06", nullptr},
    {0x24, SDL_SCANCODE_J, "AC07", nullptr},
    {0x25, SDL_SCANCODE_K, "AC08", nullptr},
    {0x26, SDL_SCANCODE_L, "AC09", nullptr},
    {0x27, SDL_SCANCODE_SEMICOLON, "AC10", nullptr},
    {0x28, SDL_SCANCODE_APOSTROPHE, "AC11", nullptr},
    {0x29, SDL_SCANCODE_GRAVE, "TLDE", nullptr},
    {0x2A, SDL_SCANCODE_LSHIFT, "LFSH", nullptr},
    {0x2B, SDL_SCANCODE_BACKSLASH, "BKSL", nullptr},
    {0x2C, SDL_SCANCODE_Z, "AB01", nullptr},
    {0x2D, SDL_SCANCODE_X, "AB02", nullptr},
    {0x2E, SDL_SCANCODE_C, "AB03", nullptr},
    {0x2F, SDL_SCANCODE_V, "AB04", nullptr},
    {0x30, SDL_SCANCODE_B, "AB05", nullptr},
    {0x31, SDL_SCANCODE_N, "AB06", nullptr},
    {0x32, SDL_SCANCODE_M, "AB07", nullptr},
    {0x33, SDL_SCANCODE_COMMA, "AB08", nullptr},
    {0x34, SDL_SCANCODE_PERIOD, "AB09", nullptr},
    {0x35, SDL_SCANCODE_SLASH, "AB10", nullptr},
    {0x36, SDL_SCANCODE_RSHIFT, "RTSH", nullptr},
    {0x37, SDL_SCANCODE_KP_MULTIPLY, "KPMU", nullptr},
    {0x38, SDL_SCANCODE_LALT, "LALT", nullptr},
    {0x39, SDL_SCANCODE_SPACE, "SPCE", nullptr},
    {0x3A, SDL_SCANCODE_CAPSLOCK, "CAPS", nullptr},
    {0x3B, SDL_SCANCODE_F1, "FK01", nullptr},
    {0x3C, SDL_SCANCODE_F2, "FK02", nullptr},
    {0x3D, SDL_SCANCODE_F3, "FK03", nullptr},
    {0x3E, SDL_SCANCODE_F4, "FK04", nullptr},
    {0x3F, SDL_SCANCODE_F5, "FK05", nullptr},
    {0x40, SDL_SCANCODE_F6, "FK06", nullptr},
    {0x41, SDL_SCANCODE_F7, "FK07", nullptr},
    {0x42, SDL_SCANCODE_F8, "FK08", nullptr},
    {0x43, SDL_SCANCODE_F9, "FK09", nullptr},
    {0x44, SDL_SCANCODE_F10, "FK10", nullptr},
    {0x45, SDL_SCANCODE_NUMLOCKCLEAR, "NMLK", nullptr},
    {0x46, SDL_SCANCODE_SCROLLLOCK, "SCLK", nullptr},
    {0x47, SDL_SCANCODE_KP_7, "KP7", nullptr},
    {0x48, SDL_SCANCODE_KP_8, "KP8", nullptr},
    {0x49, SDL_SCANCODE_KP_9, "KP9", nullptr},
    {0x4A, SDL_SCANCODE_KP_MINUS, "KPSU", nullptr},
    {0x4B, SDL_SCANCODE_KP_4, "KP4", nullptr},
    {0x4C, SDL_SCANCODE_KP_5, "KP5", nullptr},
    {0x4D, SDL_SCANCODE_KP_6, "KP6", nullptr},
    {0x4E, SDL_SCANCODE_KP_PLUS, "KPAD", nullptr},
    {0x4F, SDL_SCANCODE_KP_1, "KP1", nullptr},
    {0x50, SDL_SCANCODE_KP_2, "KP2", nullptr},
    {0x51, SDL_SCANCODE_KP_3, "KP3", nullptr},
    {0x52, SDL_SCANCODE_KP_0, "KP0", nullptr},
    {0x53, SDL_SCANCODE_KP_PERIOD, "KPDL", nullptr},
    {0x56, SDL_SCANCODE_NONUSBACKSLASH, "LSGT", nullptr},
    {0x57, SDL_SCANCODE_F11, "FK11", nullptr},
    {0x58, SDL_SCANCODE_F12, "FK12", nullptr},
    {0x70, SDL_SCANCODE_INTERNATIONAL2, "HKTG", nullptr},  // kana
    {0x73, SDL_SCANCODE_INTERNATIONAL1, "AB11", nullptr},  // ro
    {0x79, SDL_SCANCODE_INTERNATIONAL4, "HENK", "XFER"},   // henkan
    {0x7B, SDL_SCANCODE_INTERNATIONAL5, "MUHE", "NFER"},   // muhenkan
    {0x7D, SDL_SCANCODE_INTERNATIONAL3, "AE13", nullptr},  // yen
    {0x9C, SDL_SCANCODE_KP_ENTER, "KPEN", nullptr},
    {0x9D, SDL_SCANCODE_RCTRL, "RCTL", nullptr},
    {0xB5, SDL_SCANCODE_KP_DIVIDE, "KPDV", nullptr},
    {0xB7, SDL_SCANCODE_PRINTSCREEN, "PRSC", nullptr},
    {0xB8, SDL_SCANCODE_RALT, "RALT", nullptr},
    {0xC7, SDL_SCANCODE_HOME, "HOME", nullptr},
    {0xC8, SDL_SCANCODE_UP, "UP", nullptr},
    {0xC9, SDL_SCANCODE_PAGEUP, "PGUP", nullptr},
    {0xCB, SDL_SCANCODE_LEFT, "LEFT", nullptr},
    {0xCD, SDL_SCANCODE_RIGHT, "RGHT", nullptr},
    {0xCF, SDL_SCANCODE_END, "END", nullptr},
    {0xD0, SDL_SCANCODE_DOWN, "DOWN", nullptr},
    {0xD1, SDL_SCANCODE_PAGEDOWN, "PGDN", nullptr},
    {0xD2, SDL_SCANCODE_INSERT, "INS", nullptr},
    {0xD3, SDL_SCANCODE_DELETE, "DELE", nullptr},
    {0xDB, SDL_SCANCODE_LGUI, "LWIN", nullptr},
    {0xDC, SDL_SCANCODE_RGUI, "RWIN", nullptr},
    {0xDD, SDL_SCANCODE_APPLICATION, "COMP", "MENU"},
};

// The row of each scan code, or -1 for a code the kit does not know.
constexpr std::array<short, 256> MakeRowIndex() {
  std::array<short, 256> t{};
  for (auto& i : t) i = -1;
  for (size_t i = 0; i < std::size(kKeyRows); ++i) t[kKeyRows[i].code] = static_cast<short>(i);
  return t;
}
constexpr std::array<short, 256> kRowIndex = MakeRowIndex();
constexpr size_t kKeyCount = std::size(kKeyRows);

// Whether the kit's key with this SDL scan code is a modifier, whose state a window takes over when it
// gets the keyboard.
constexpr bool IsModifier(SDL_Scancode sc) {
  return sc == SDL_SCANCODE_LSHIFT || sc == SDL_SCANCODE_RSHIFT || sc == SDL_SCANCODE_LCTRL ||
         sc == SDL_SCANCODE_RCTRL || sc == SDL_SCANCODE_LALT || sc == SDL_SCANCODE_RALT ||
         sc == SDL_SCANCODE_LGUI || sc == SDL_SCANCODE_RGUI;
}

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
  bool pointerSampled = false;  // the pointer was asked for in this pass: its place and buttons then
  int pointerX = 0, pointerY = 0, pointerButtons = 0;
#if defined(SDL_VIDEO_DRIVER_X11)
  // SDL's connection to the X server and the window, when the window is an X11 window
  Display* xDisplay = nullptr;
  Window xWindow = 0;
  // the kit's own connection that the window's key events reach, the keys they tell of, and the X
  // keycode of each row of the key table (0: no such key there)
  Display* keyDisplay = nullptr;
  DeliveredKeys keys;
  std::array<unsigned char, kKeyCount> xKeycodes{};
#endif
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

#if defined(SDL_VIDEO_DRIVER_X11)
// Finds the X display and window behind the SDL window; none when the window is not an X11 window.
void FindX11Window(SdlBackend& b) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(b.window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  b.xDisplay = info.info.x11.display;
  b.xWindow = info.info.x11.window;
  if (!b.xDisplay || !b.xWindow) b.xDisplay = nullptr;
}

// An X key name (four bytes, padded with zeros when shorter) is the given one.
bool IsKeyName(const char (&name)[XkbKeyNameLength], const char* wanted) {
  return wanted && std::strncmp(name, wanted, XkbKeyNameLength) == 0;
}

// The keycode of each key of the key table in the X server's keyboard description, by the key's name
// (read once: a keymap that changes while the program runs keeps its key names, short of a new keycode
// set). False when the server has no keyboard description, or names none of the keys.
bool FindKeycodes(Display* display, std::array<unsigned char, kKeyCount>* keycodes) {
  keycodes->fill(0);
  XkbDescPtr keyboard = XkbGetMap(display, 0, XkbUseCoreKbd);  // none without the keyboard extension
  if (!keyboard) return false;
  bool found = false;
  if (XkbGetNames(display, XkbKeyNamesMask, keyboard) == Success && keyboard->names && keyboard->names->keys) {
    for (int code = keyboard->min_key_code; code <= keyboard->max_key_code && code <= 255; ++code) {
      const char(&name)[XkbKeyNameLength] = keyboard->names->keys[code].name;
      for (size_t i = 0; i < kKeyCount; ++i) {
        if ((*keycodes)[i] == 0 && (IsKeyName(name, kKeyRows[i].xName) || IsKeyName(name, kKeyRows[i].xOtherName))) {
          (*keycodes)[i] = static_cast<unsigned char>(code);
          found = true;
        }
      }
    }
  }
  XkbFreeKeyboard(keyboard, 0, True);
  return found;
}

// The keys down in a key vector as the X server sends it: one bit a keycode (keycodes below 8 do not
// exist, and a KeymapNotify event leaves their byte unset).
DeliveredKeys::Keys KeysOf(const char (&vector)[32]) {
  DeliveredKeys::Keys keys;
  for (unsigned code = 8; code < 256; ++code) keys[code] = (static_cast<unsigned char>(vector[code >> 3]) >> (code & 7)) & 1;
  return keys;
}

// Opens the kit's own connection to the window's X server and selects the window's key and focus events
// on it. Of the keys already down, the modifiers are taken over (they read down, as a modifier held
// while a window gains the focus does) and every other key is held over, since its press went
// elsewhere: it reads up until released. Leaves keyDisplay null when any of it cannot be had, so that
// the keys are read from SDL's key state instead.
void StartKeyWatch(SdlBackend& b) {
  b.keys = DeliveredKeys{};
  if (!b.xDisplay) return;
  Display* display = XOpenDisplay(XDisplayString(b.xDisplay));
  if (!display) return;
  // Without detectable repeat, a held key's repeats come as a release and a new press each, which
  // would end a key held over and read as presses of their own. It is each connection's own setting.
  Bool repeatDetectable = False;
  if (!FindKeycodes(display, &b.xKeycodes) || !XkbSetDetectableAutoRepeat(display, True, &repeatDetectable) ||
      !repeatDetectable) {
    XCloseDisplay(display);
    return;
  }
  for (size_t i = 0; i < kKeyCount; ++i)
    if (b.xKeycodes[i] != 0 && IsModifier(kKeyRows[i].sdl)) b.keys.modifiers[b.xKeycodes[i]] = true;
  XSelectInput(display, b.xWindow, KeyPressMask | KeyReleaseMask | FocusChangeMask | KeymapStateMask);
  char down[32] = {};
  XQueryKeymap(display, down);  // a round trip, so the selection holds before the window is focused
  b.keys.GainKeyboard(KeysOf(down));
  b.keyDisplay = display;
}

// Takes every event waiting on the kit's own connection into the key state. Events another client sent
// (XSendEvent) are not the keyboard's and are passed over.
void ReadKeyEvents(SdlBackend& b) {
  if (!b.keyDisplay) return;
  while (XPending(b.keyDisplay) > 0) {
    XEvent e;
    XNextEvent(b.keyDisplay, &e);
    if (e.xany.send_event) continue;
    switch (e.type) {
      case KeyPress: b.keys.Press(e.xkey.keycode); break;
      case KeyRelease: b.keys.Release(e.xkey.keycode); break;
      // The keyboard went to another window or to a grab; a move to a window inside this one (there is
      // none) would keep it.
      case FocusOut: if (e.xfocus.detail != NotifyInferior) b.keys.LoseKeyboard(); break;
      // The keys down now: sent after each FocusIn, and after each EnterNotify (this connection selects
      // KeymapStateMask) whether the window has the keyboard or not.
      case KeymapNotify: b.keys.GainKeyboard(KeysOf(e.xkeymap.key_vector)); break;
      default: break;
    }
  }
}

// Hands the coming pass the key events it can see apart; the rest wait for the passes after it.
void TakeKeysForPass(SdlBackend& b) { b.keys.TakeForPass(); }

// Closes the kit's own connection, and forgets SDL's X display connection and the X window too (SDL
// closes those itself).
void StopKeyWatch(SdlBackend& b) {
  if (b.keyDisplay) XCloseDisplay(b.keyDisplay);
  b.keyDisplay = nullptr;
  b.xDisplay = nullptr;
  b.xWindow = 0;
}
#else
// Built without X11: the pointer and the keys are SDL's.
void FindX11Window(SdlBackend&) {}
void StartKeyWatch(SdlBackend&) {}
void ReadKeyEvents(SdlBackend&) {}
void TakeKeysForPass(SdlBackend&) {}
void StopKeyWatch(SdlBackend&) {}
#endif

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

// Shows the texture in the window; false when the renderer fails.
bool ShowTexture(SdlBackend& b) {
  if (SDL_RenderClear(b.renderer) != 0 || SDL_RenderCopy(b.renderer, b.texture, nullptr, nullptr) != 0) return false;
  SDL_RenderPresent(b.renderer);
  return true;
}

// Shows the last frame presented once more; nothing before the first present.
void Repaint(SdlBackend& b) {
  b.repaint = false;
  if (b.presented) ShowTexture(b);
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
  // Ask only for the window systems a person sees; SDL would otherwise fall back on offscreen. Wayland
  // only when a Wayland display is named: the Wayland client library would otherwise look for one of
  // its own and, with none, print an error of its own beside ours. A driver named in SDL_VIDEODRIVER
  // still wins over this hint, so the driver SDL started is checked as well.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, NamesWaylandDisplay() ? "x11,wayland" : "x11");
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

  FindX11Window(b);
  StartKeyWatch(b);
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
  b.pointerSampled = false;
  b.clipboard.clear();
  StopKeyWatch(b);
  ReleaseInstanceLock(&b.lockFd);
}

int BackendPump() {
  SdlBackend& b = B();
  if (!b.window) return -1;
  PlaceInputMethod(b);
  SDL_Event e;
  while (!b.closed && SDL_PollEvent(&e)) HandleEvent(b, e);
  ReadKeyEvents(b);
  // Hold while the window is inactive, still answering the system: clipboard requests, and the last
  // frame shown again whenever the window is uncovered, shown or restored; the key events keep being
  // read, and wait in order for the passes after the hold.
  while (!b.closed && (!b.focused || b.minimised)) {
    if (b.repaint) Repaint(b);
    if (SDL_WaitEventTimeout(&e, 25)) {
      HandleEvent(b, e);
      while (!b.closed && SDL_PollEvent(&e)) HandleEvent(b, e);
    }
    ReadKeyEvents(b);
  }
  b.repaint = false;  // active: the pass about to run presents a fresh frame
  TakeKeysForPass(b);
  b.pointerSampled = false;  // the coming pass asks for the pointer anew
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
  if (!ShowTexture(b)) return -1;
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

// The pointer as the server has it, asked once a pass: the pass's first read asks, and its later reads
// (the editor reads the position, then the buttons) are given the same sample. Asked apart, a press
// that came between the two reads would be read at the place the pointer had before it moved there.
static void SamplePointer(SdlBackend& b) {
  int px = 0, py = 0, bits = 0;
#if defined(SDL_VIDEO_DRIVER_X11)
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0;
  unsigned int mask = 0;
  const bool fromServer =
      b.xDisplay && XQueryPointer(b.xDisplay, b.xWindow, &root, &child, &rootX, &rootY, &px, &py, &mask) != 0;
  if (fromServer) {
    // Window-relative already and unclipped.
    if (mask & Button1Mask) bits |= 1;
    if (mask & Button3Mask) bits |= 2;
    if (mask & Button2Mask) bits |= 4;
  }
#else
  const bool fromServer = false;
#endif
  if (!fromServer && b.window) {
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
  b.pointerX = px;
  b.pointerY = py;
  b.pointerButtons = bits;
  b.pointerSampled = true;
}

void BackendMouse(int* x, int* y, int* buttons) {
  SdlBackend& b = B();
  if (!b.pointerSampled) SamplePointer(b);
  if (x) *x = b.pointerX;
  if (y) *y = b.pointerY;
  if (buttons) *buttons = b.pointerButtons;
}

int BackendKeyDown(int keyCode) {
  SdlBackend& b = B();
  if (!b.window || keyCode < 0 || keyCode > 255) return 0;
  const int row = kRowIndex[static_cast<size_t>(keyCode)];
  if (row < 0) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
  const unsigned xKey = b.xKeycodes[static_cast<size_t>(row)];
  if (b.keyDisplay && xKey != 0) return b.keys.IsDown(xKey) ? 1 : 0;
#endif
  const SDL_Scancode sc = kKeyRows[row].sdl;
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
