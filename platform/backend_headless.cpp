// backend_headless.cpp - the backend without a window: it plays a script of passes (headless.h).
//
// Pumping k delivers script entry k (typed text, then Enter/Esc) to the active text entry and makes its
// keys, pointer and buttons the device state; the pump after the last entry reports a close, unless the
// script is set to loop. Presents are counted and handed to an observer with the back buffer; one may be
// made to fail. Text input is only recorded as on or off. Nothing waits.
#include <algorithm>
#include <utility>

#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/kit_core.h"

namespace {

struct Headless {
  std::vector<ScriptedPass> script;
  int pumped = 0;  // pumps that delivered a pass
  bool loop = false;
  int presents = 0;
  bool failStart = false;
  int failPresent = 0;
  PresentObserver onPresent;
  ScriptedPass current;  // the device state between pumps
  std::string clipboard;
  bool textInput = false;
};

Headless& H() {
  static Headless h;
  return h;
}

}  // namespace

void HeadlessSetScript(std::vector<ScriptedPass> script) {
  H().script = std::move(script);
  H().pumped = 0;
  H().presents = 0;
  H().current = ScriptedPass{};
}

void HeadlessLoopScript(bool loop) { H().loop = loop; }
void HeadlessFailStart(bool fail) { H().failStart = fail; }
void HeadlessFailPresent(int n) { H().failPresent = n; }
void HeadlessOnPresent(PresentObserver observer) { H().onPresent = std::move(observer); }
int HeadlessPassesPlayed() { return H().pumped; }
bool HeadlessTextInputOn() { return H().textInput; }

void HeadlessReset() {
  Headless& h = H();
  h.script.clear();
  h.pumped = 0;
  h.loop = false;
  h.presents = 0;
  h.failStart = false;
  h.failPresent = 0;
  h.onPresent = nullptr;
  h.current = ScriptedPass{};
  h.clipboard.clear();
  h.textInput = false;
}

int BackendStart() {
  Headless& h = H();
  if (h.failStart) return -1;
  h.pumped = 0;
  h.presents = 0;
  h.current = ScriptedPass{};
  h.textInput = false;
  return 0;
}

void BackendShutDown() {
  H().current = ScriptedPass{};
  H().textInput = false;
}

int BackendPump() {
  Headless& h = H();
  const size_t entries = h.script.size();
  if (entries == 0 || (!h.loop && static_cast<size_t>(h.pumped) >= entries)) {
    Kit().quitRequested = true;
    return -1;
  }
  h.current = h.script[static_cast<size_t>(h.pumped) % entries];
  ++h.pumped;
  if (!h.current.typed.empty()) KitDeliverTypedText(h.current.typed.c_str());
  if (h.current.enter) KitDeliverEntryKey(EntryKey::Enter, false);
  if (h.current.escape) KitDeliverEntryKey(EntryKey::Escape, false);
  return 0;
}

int BackendPresent(const unsigned char* pixels, int stride) {
  Headless& h = H();
  ++h.presents;
  if (h.onPresent) h.onPresent(h.presents, pixels, stride);
  return (h.failPresent != 0 && h.presents == h.failPresent) ? -1 : 0;
}

void BackendMouse(int* x, int* y, int* buttons) {
  *x = H().current.mouseX;
  *y = H().current.mouseY;
  *buttons = H().current.buttons;
}

int BackendKeyDown(int keyCode) {
  const std::vector<int>& keys = H().current.keysDown;
  return std::find(keys.begin(), keys.end(), keyCode) != keys.end() ? 1 : 0;
}

void BackendTextInput(bool on) { H().textInput = on; }

const char* BackendClipboardText() { return H().clipboard.c_str(); }
void BackendSetClipboardText(const char* utf8) { H().clipboard = utf8 ? utf8 : ""; }
