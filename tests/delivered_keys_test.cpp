// delivered_keys_test.cpp - the key state kept from the events delivered to a window: each row plays a
// few events and says which of three keys, two plain keys and a modifier, read down after each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/delivered_keys.h"

namespace {

constexpr unsigned kKey = 65;     // a plain key (Space on most servers)
constexpr unsigned kOther = 114;  // another plain key (Right on most servers)
constexpr unsigned kShift = 50;   // a modifier

// Keys by letter: 'k' kKey, 'o' kOther, 's' kShift.
DeliveredKeys::Keys KeysNamed(const std::string& letters) {
  DeliveredKeys::Keys keys;
  for (char c : letters) keys[c == 'k' ? kKey : c == 'o' ? kOther : kShift] = true;
  return keys;
}

struct Step {
  // 'n' a new pump begins, 'p' press, 'r' release (of the step's key), 'l' keyboard lost, 'g' the window
  // told which keys are down (as the keyboard comes back, or as the pointer enters)
  char event;
  const char* keys;       // the key pressed or released; for 'g', the keys down then
  const char* downAfter;  // the keys that read down afterwards
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

TEST(DeliveredKeys, KeysReadDownOnlyFromPressesTheWindowWasSent) {
  const Case cases[] = {
      {"a press reads down until its release, its repeats included",
       {{'p', "k", "k"}, {'n', "", "k"}, {'p', "k", "k"}, {'n', "", "k"}, {'r', "k", ""}}},
      {"a press and its release in one pump read down for that pass, and up from the next",
       {{'n', "", ""}, {'p', "k", "k"}, {'r', "k", "k"}, {'n', "", ""}}},
      {"a key pressed again in the pump after a tap reads down on",
       {{'p', "k", "k"}, {'r', "k", "k"}, {'n', "", ""}, {'p', "k", "k"}, {'n', "", "k"}}},
      {"a held key's repeat and release in one pump: it reads up at once (the press was read before)",
       {{'p', "k", "k"}, {'n', "", "k"}, {'p', "k", "k"}, {'r', "k", ""}}},
      {"keys read up once the keyboard is lost, whose releases go elsewhere",
       {{'p', "k", "k"}, {'p', "s", "ks"}, {'l', "", ""}}},
      {"losing the keyboard ends a tap of the same pump",
       {{'n', "", ""}, {'p', "k", "k"}, {'r', "k", "k"}, {'l', "", ""}, {'n', "", ""}}},
      {"a key held as the keyboard comes back is held over, its repeats too, until released",
       {{'l', "", ""}, {'g', "ks", "s"}, {'p', "k", "s"}, {'r', "k", "s"}, {'p', "k", "ks"}}},
      {"a held-over key's repeat and release in one pump stay up; its next press counts",
       {{'l', "", ""}, {'g', "k", ""}, {'n', "", ""}, {'p', "k", ""}, {'r', "k", ""}, {'n', "", ""},
        {'p', "k", "k"}}},
      {"a key pressed in the window and still down as it comes back (no loss between) stays down",
       {{'p', "k", "k"}, {'g', "ks", "ks"}}},
      {"a key the window saw down but that is up as the keyboard comes back reads up",
       {{'p', "k", "k"}, {'p', "s", "ks"}, {'n', "", "ks"}, {'g', "", ""}, {'p', "k", "k"}}},
      {"told the keys without a loss (the pointer entered): a key down elsewhere is held over, the "
       "window's own key stays down, a modifier is taken over",
       {{'p', "k", "k"}, {'g', "kos", "ks"}, {'p', "o", "ks"}, {'r', "o", "ks"}, {'p', "o", "kos"}}},
      {"told the keys after a loss (the pointer entered while another client holds the keyboard): keys "
       "down there are held over, a modifier reads down while each telling says so",
       {{'p', "k", "k"}, {'l', "", ""}, {'g', "ko", ""}, {'g', "kos", "s"}, {'g', "", ""}, {'p', "k", "k"}}},
      {"told the keys just after a tap of the same pump: the tap still reads down for that pass",
       {{'n', "", ""}, {'p', "k", "k"}, {'r', "k", "k"}, {'g', "", "k"}, {'n', "", ""}}},
      {"the keyboard lost while a key is held over: the next press counts",
       {{'g', "ks", "s"}, {'l', "", ""}, {'g', "", ""}, {'p', "k", "k"}}},
  };
  for (const Case& c : cases) {
    DeliveredKeys keys;
    keys.modifiers[kShift] = true;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      const DeliveredKeys::Keys named = KeysNamed(s.keys);
      const unsigned key = named[kKey] ? kKey : named[kOther] ? kOther : kShift;
      switch (s.event) {
        case 'n': keys.BeginPump(); break;
        case 'p': keys.Press(key); break;
        case 'r': keys.Release(key); break;
        case 'l': keys.LoseKeyboard(); break;
        case 'g': keys.GainKeyboard(named); break;
      }
      std::string down;
      if (keys.IsDown(kKey)) down += 'k';
      if (keys.IsDown(kOther)) down += 'o';
      if (keys.IsDown(kShift)) down += 's';
      EXPECT_EQ(down, s.downAfter) << c.name << ", step " << i + 1 << " (" << s.event << " " << s.keys << ")";
    }
  }
}

}  // namespace
