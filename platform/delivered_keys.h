// delivered_keys.h - which keys are down, as told by the key events a window system delivers to one
// window, and by nothing else.
//
// A key reads down from the press delivered to the window until its release, and a press reads down at
// least until the next pump (the step, once a pass, that takes in the events waiting): a key pressed
// and released between two reads (a quick tap, both events taken in by one pump) reads down for the
// pass after that pump and up from the next one on, so a tap acts as a held press does. Whatever the
// window is not sent cannot make a key read down: a key another program grabbed, or any key pressed
// while another program holds the keyboard, goes to that program. A window that loses the keyboard (to
// another window or to a grab) is sent no releases, so every key reads up from then on, taps included.
//
// Now and then the window is told which keys are down at that moment: each time it gets the keyboard
// again, and each time the pointer enters it, whether it has the keyboard or not. A key it saw pressed
// stays down only if that moment says so (its release may have gone elsewhere; a tap of this pump reads
// down all the same until the next one); a modifier held then reads down, as a modifier held while a
// window gains the focus does everywhere; any other key held then whose press the window was not sent
// was pressed for someone else and is held over: it reads up, its repeats included, until it is
// released.
//
// Keys are the window system's key codes, 0 to 255. Plain state, no calls into the window system.
#pragma once

#include <bitset>

struct DeliveredKeys {
  using Keys = std::bitset<256>;
  Keys modifiers;  // key codes whose state is taken over when the window is told which keys are down
  Keys down;       // pressed in the window and not released since
  Keys heldOver;   // already down when the window was told which keys are down, and not released since
  Keys tapped;     // pressed in the window since the current pump began (a repeat of a key down is not)

  // The pump is about to take in the events that came since the last one: the presses of the last pump
  // have been read once, so from now on only the keys still down read down.
  void BeginPump() { tapped.reset(); }
  // A press delivered to the window, or a repeat of one.
  void Press(unsigned code) {
    if (code >= 256 || heldOver[code]) return;
    if (!down[code]) tapped[code] = true;
    down[code] = true;
  }
  // Ends a key held over; a key pressed in this pump still reads down until the next one.
  void Release(unsigned code) {
    if (code >= 256) return;
    down[code] = false;
    heldOver[code] = false;
  }
  // The keyboard went to another window or to another program's grab.
  void LoseKeyboard() {
    down.reset();
    heldOver.reset();
    tapped.reset();
  }
  // The window is told that these keys are down at this moment (as it gets the keyboard back, and as
  // the pointer enters it).
  void GainKeyboard(const Keys& downNow) {
    heldOver = (heldOver | (downNow & ~modifiers & ~down)) & downNow;
    down = (down | (downNow & modifiers)) & downNow;
  }
  bool IsDown(unsigned code) const { return code < 256 && (down[code] || tapped[code]); }
};
