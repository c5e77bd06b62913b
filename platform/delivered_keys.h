// delivered_keys.h - which keys are down, as told by the key events a window system delivers to one
// window, and by nothing else, handed to the passes one change of a key at a time.
//
// A key reads down from the press delivered to the window until its release. Whatever the window is not
// sent cannot make a key read down: a key another program grabbed, or any key pressed while another
// program holds the keyboard, goes to that program. A window that loses the keyboard (to another window
// or to a grab) is sent no releases, so every key reads up from then on.
//
// Now and then the window is told which keys are down at that moment: each time it gets the keyboard
// again, and each time the pointer enters it, whether it has the keyboard or not. A key it saw pressed
// stays down only if that moment says so (its release may have gone elsewhere); a modifier held then
// reads down, as a modifier held while a window gains the focus does everywhere; any other key held then
// whose press the window was not sent was pressed for someone else and is held over: it reads up, its
// repeats included, until it is released.
//
// The passes read the keys once each, so the events wait in a queue, in the order they came, and each
// pass is handed as many of them as it can see apart (TakeForPass): the taking stops before an event
// that would change a key already changed for this pass, and before a release (or anything that makes a
// key read up) that comes after a press taken for this pass. So every press reads down for at least one
// pass, however quickly it was released (a burst of taps is spread over the passes, two a tap), and a
// press is read with the keys that were down as it was pressed (a quick Shift+Right chord reads Shift
// down with Right). A hand's typing waits for nothing, since no key of it changes twice inside one pass.
// The queue holds kQueueSize events and allocates nothing; an event that finds it full first takes the
// oldest one at once.
//
// Keys are the window system's key codes, 0 to 255. Plain state, no calls into the window system.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>

struct DeliveredKeys {
  using Keys = std::bitset<256>;
  static constexpr size_t kQueueSize = 64;

  Keys modifiers;  // key codes whose state is taken over when the window is told which keys are down
  Keys down;       // what the passes read: pressed in the window and not released, as far as taken
  Keys heldOver;   // already down when the window was told which keys are down, and not released since

  // A press delivered to the window, or a repeat of one.
  void Press(unsigned code) {
    if (code < 256) Push({Event::kPress, static_cast<unsigned char>(code), {}});
  }
  // A release delivered to the window; the key reads up, and a held-over key's hold ends.
  void Release(unsigned code) {
    if (code < 256) Push({Event::kRelease, static_cast<unsigned char>(code), {}});
  }
  // The keyboard went to another window or to another program's grab.
  void LoseKeyboard() { Push({Event::kLose, 0, {}}); }
  // The window is told that these keys are down at this moment (as it gets the keyboard back, and as
  // the pointer enters it).
  void GainKeyboard(const Keys& downNow) { Push({Event::kGain, 0, downNow}); }

  // Hands the coming pass the events it can see apart, oldest first; the rest wait for the passes after.
  void TakeForPass() {
    changed.reset();
    pressTaken = false;
    while (count > 0 && Apply(queue[head], true)) Pop();
  }

  bool IsDown(unsigned code) const { return code < 256 && down[code]; }

 private:
  struct Event {
    enum Kind : unsigned char { kPress, kRelease, kLose, kGain } kind;
    unsigned char code;  // the key, for a press or a release
    Keys downNow;        // the keys down, for kGain
  };

  void Push(const Event& e) {
    if (count == kQueueSize) {
      Apply(queue[head], false);
      Pop();
    }
    queue[(head + count) % kQueueSize] = e;
    ++count;
  }
  void Pop() {
    head = (head + 1) % kQueueSize;
    --count;
  }

  // Applies one event unless, with `trickle`, this pass must not see it: it would change a key already
  // changed for the pass, or make a key read up after a press was taken. True when applied.
  bool Apply(const Event& e, bool trickle) {
    Keys nextDown = down, nextHeldOver = heldOver;
    switch (e.kind) {
      case Event::kPress:
        if (!heldOver[e.code]) nextDown[e.code] = true;
        break;
      case Event::kRelease:
        nextDown[e.code] = false;
        nextHeldOver[e.code] = false;
        break;
      case Event::kLose:
        nextDown.reset();
        nextHeldOver.reset();
        break;
      case Event::kGain:
        nextHeldOver = (heldOver | (e.downNow & ~modifiers & ~down)) & e.downNow;
        nextDown = (down | (e.downNow & modifiers)) & e.downNow;
        break;
    }
    const Keys goneDown = nextDown & ~down, goneUp = down & ~nextDown;
    if (trickle && (((goneDown | goneUp) & changed).any() || (pressTaken && goneUp.any()))) return false;
    changed |= goneDown | goneUp;
    pressTaken = pressTaken || goneDown.any();
    down = nextDown;
    heldOver = nextHeldOver;
    return true;
  }

  std::array<Event, kQueueSize> queue{};
  size_t head = 0, count = 0;
  Keys changed;             // keys whose reading changed for the coming pass
  bool pressTaken = false;  // a key went down for the coming pass
};
