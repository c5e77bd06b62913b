// headless.h - controls of the headless backend, for tests and benchmarks.
//
// The headless backend opens no window. It plays a script: one entry per pass of the frame loop. The
// k-th call of PumpMessages delivers entry k's typed text and keys to the active text entry and makes
// entry k's keys and pointer the device state until the next pump; so the steps of pass k read entry k's
// keys, and the mouse sample taken at the end of pass k reads entry k's pointer and buttons. The pump
// after the last entry reports a close, which ends the run.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ScriptedPass {
  int mouseX = 0, mouseY = 0;
  int buttons = 0;              // bit 0 left, bit 1 right, bit 2 middle
  std::vector<int> keysDown;    // scan codes held during the pass
  std::string typed;            // UTF-8 text committed at the top of the pass
  bool enter = false, escape = false;  // pressed at the top of the pass, after the typed text
};

// Replaces the script and resets the pass counter; call before StartKit.
void HeadlessSetScript(std::vector<ScriptedPass> script);
// While set, the pump after the script's last entry starts the script again instead of reporting a
// close, so a run lasts until something else ends it (for benchmarks that drive passes one by one).
void HeadlessLoopScript(bool loop);
// Makes StartKit fail (as for a second copy) while set.
void HeadlessFailStart(bool fail);
// Makes the n-th PresentFrame (1 = the one before the loop) report a display failure; 0 never.
void HeadlessFailPresent(int n);
// Called at every PresentFrame with its number (1 = before the loop) and the back buffer.
using PresentObserver = std::function<void(int present, const unsigned char* pixels, int stride)>;
void HeadlessOnPresent(PresentObserver observer);
// How many passes the script has played so far (pumps that returned 0).
int HeadlessPassesPlayed();
// Whether the kit has text input switched on (an entry is active), as a real window's input method
// would be.
bool HeadlessTextInputOn();
// Puts every headless setting back to its default (empty script, no loop, no failures, no observer).
void HeadlessReset();
