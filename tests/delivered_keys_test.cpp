// delivered_keys_test.cpp - the key state kept from the events delivered to a window: each row plays a
// few events and says which of two keys, a plain key and a modifier, read down after each.
#include <gtest/gtest.h>

#include <vector>

#include "platform/delivered_keys.h"

namespace {

constexpr unsigned kKey = 65;    // a plain key (Space on most servers)
constexpr unsigned kShift = 50;  // a modifier

struct Step {
  char event;  // 'p' press, 'r' release (of the step's key), 'l' keyboard lost, 'g' keyboard gained
  unsigned key;  // the key pressed or released; for 'g', the keys down then (0: none, 1: both)
  bool keyDown, shiftDown;  // afterwards
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

TEST(DeliveredKeys, KeysReadDownOnlyFromPressesTheWindowWasSent) {
  const Case cases[] = {
      {"a press reads down until its release, its repeats included",
       {{'p', kKey, true, false}, {'p', kKey, true, false}, {'r', kKey, false, false}}},
      {"keys read up once the keyboard is lost, whose releases go elsewhere",
       {{'p', kKey, true, false}, {'p', kShift, true, true}, {'l', 0, false, false}}},
      {"a key held as the keyboard comes back is held over, its repeats too, until released",
       {{'l', 0, false, false}, {'g', 1, false, true}, {'p', kKey, false, true}, {'r', kKey, false, true},
        {'p', kKey, true, true}}},
      {"a key pressed in the window and still down as it comes back (no loss between) stays down",
       {{'p', kKey, true, false}, {'g', 1, true, true}}},
      {"a key the window saw down but that is up as the keyboard comes back reads up",
       {{'p', kKey, true, false}, {'p', kShift, true, true}, {'g', 0, false, false}, {'p', kKey, true, false}}},
      {"the keyboard lost while a key is held over: the next press counts",
       {{'g', 1, false, true}, {'l', 0, false, false}, {'g', 0, false, false}, {'p', kKey, true, false}}},
  };
  for (const Case& c : cases) {
    DeliveredKeys keys;
    keys.modifiers[kShift] = true;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      switch (s.event) {
        case 'p': keys.Press(s.key); break;
        case 'r': keys.Release(s.key); break;
        case 'l': keys.LoseKeyboard(); break;
        case 'g': {
          DeliveredKeys::Keys downNow;
          downNow[kKey] = downNow[kShift] = s.key == 1;
          keys.GainKeyboard(downNow);
          break;
        }
      }
      EXPECT_EQ(keys.IsDown(kKey), s.keyDown) << c.name << ", step " << i + 1;
      EXPECT_EQ(keys.IsDown(kShift), s.shiftDown) << c.name << ", step " << i + 1;
    }
  }
}

}  // namespace
