// delivered_keys_test.cpp - the key state kept from the events delivered to a window: each row plays the
// events that come before each pass and says which of three keys, two plain keys and a modifier, the pass
// reads down.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/delivered_keys.h"

namespace {

constexpr unsigned kKey = 65;     // a plain key (Space on most servers)
constexpr unsigned kOther = 114;  // another plain key (Right on most servers)
constexpr unsigned kShift = 50;   // a modifier

unsigned KeyNamed(char c) { return c == 'k' ? kKey : c == 'o' ? kOther : kShift; }

// Keys by letter: 'k' kKey, 'o' kOther, 's' kShift.
DeliveredKeys::Keys KeysNamed(const std::string& letters) {
  DeliveredKeys::Keys keys;
  for (char c : letters) keys[KeyNamed(c)] = true;
  return keys;
}

// Plays events written as words: "+k" a press (or a repeat) of k, "-k" its release, "l" the keyboard lost,
// "g:ks" the window told that k and s are down now ("g:" none).
void Play(DeliveredKeys& keys, const std::string& events) {
  std::istringstream words(events);
  std::string w;
  while (words >> w) {
    if (w[0] == '+') keys.Press(KeyNamed(w[1]));
    if (w[0] == '-') keys.Release(KeyNamed(w[1]));
    if (w[0] == 'l') keys.LoseKeyboard();
    if (w[0] == 'g') keys.GainKeyboard(KeysNamed(w.substr(2)));
  }
}

std::string DownKeys(const DeliveredKeys& keys) {
  std::string down;
  if (keys.IsDown(kKey)) down += 'k';
  if (keys.IsDown(kOther)) down += 'o';
  if (keys.IsDown(kShift)) down += 's';
  return down;
}

struct Pass {
  const char* eventsBefore;  // what the window is sent between the pass before and this one
  const char* downRead;      // the keys this pass reads down
};

struct Case {
  const char* name;
  std::vector<Pass> passes;
};

TEST(DeliveredKeys, EachPassReadsTheKeysAsTheWindowWasSentThemOneChangeOfAKeyAtATime) {
  const Case cases[] = {
      // What the window was sent, and nothing else.
      {"a press reads down until its release, its repeats included",
       {{"+k", "k"}, {"+k", "k"}, {"+k +k", "k"}, {"-k", ""}}},
      {"a held key's repeat and release before one pass: it reads up at once",
       {{"+k", "k"}, {"+k -k", ""}}},
      {"keys read up once the keyboard is lost, whose releases go elsewhere",
       {{"+k +s", "ks"}, {"l", ""}, {"", ""}}},
      {"a key held as the keyboard comes back is held over, its repeats too, until released",
       {{"l g:ks", "s"}, {"+k", "s"}, {"-k", "s"}, {"+k", "ks"}}},
      {"a held-over key's repeat and release stay up; its next press counts, before the same pass too",
       {{"l g:k", ""}, {"+k -k", ""}, {"+k", "k"}, {"-k", ""}, {"l g:k", ""}, {"-k +k", "k"}}},
      {"a key pressed in the window and still down as it comes back (no loss between) stays down",
       {{"+k", "k"}, {"g:ks", "ks"}}},
      {"a key the window saw down but that is up as the keyboard comes back reads up",
       {{"+k +s", "ks"}, {"g:", ""}, {"+k", "k"}}},
      {"told the keys without a loss (the pointer entered): a key down elsewhere is held over, the "
       "window's own key stays down, a modifier is taken over",
       {{"+k", "k"}, {"g:kos", "ks"}, {"+o -o", "ks"}, {"+o", "kos"}}},
      {"told the keys after a loss (the pointer entered while another client holds the keyboard): keys "
       "down there are held over, a modifier reads down while each telling says so",
       {{"+k", "k"}, {"l g:ko", ""}, {"g:kos", "s"}, {"g:", ""}, {"+k", "k"}}},
      {"the keyboard lost while a key is held over: the next press counts",
       {{"g:ks", "s"}, {"l g:", ""}, {"+k", "k"}}},

      // Every press read by a pass of its own, however quick.
      {"a press and its release before one pass: down for that pass, up for the next",
       {{"", ""}, {"+k -k", "k"}, {"", ""}}},
      {"a burst of taps before one pass is spread over the passes, two a tap",
       {{"+k -k +k -k +k -k", "k"}, {"", ""}, {"", "k"}, {"", ""}, {"", "k"}, {"", ""}, {"", ""}}},
      {"taps that keep coming every pass are still read one a press",
       {{"+k -k", "k"}, {"+k -k", ""}, {"+k -k", "k"}, {"", ""}, {"", "k"}, {"", ""}, {"", ""}}},
      {"a tap, then a press held: each reads down apart",
       {{"+k -k +k", "k"}, {"", ""}, {"+k", "k"}, {"-k", ""}}},
      {"a quick chord is read whole: the modifier is down as the key is",
       {{"+s +o -s -o", "os"}, {"", ""}}},
      {"a quick chord split over two passes: the modifier is still down as the key's press is read",
       {{"+s", "s"}, {"+o -s -o", "os"}, {"", ""}}},
      {"a release before a press of another key is read with it: the press sees the key up",
       {{"+s", "s"}, {"-s +o", "o"}, {"-o", ""}}},
      {"two keys pressed together are read down together",
       {{"+k +o -k -o", "ko"}, {"", ""}}},
      {"rolled typing: each press is read at once, a release after another key's press a pass later",
       {{"+k", "k"}, {"+o -k", "ko"}, {"-o", ""}}},
      {"a tap just before the keyboard is lost is read before the loss",
       {{"+k -k l", "k"}, {"", ""}}},
      {"a tap before the window is told the keys down: read, then the telling",
       {{"+k -k g:s", "k"}, {"", "s"}}},
      {"a chord's press before a loss: the loss waits for the pass after the press",
       {{"+s", "s"}, {"+o l", "os"}, {"", ""}}},
  };
  for (const Case& c : cases) {
    DeliveredKeys keys;
    keys.modifiers[kShift] = true;
    for (size_t i = 0; i < c.passes.size(); ++i) {
      Play(keys, c.passes[i].eventsBefore);
      keys.TakeForPass();
      EXPECT_EQ(DownKeys(keys), c.passes[i].downRead)
          << c.name << ", pass " << i + 1 << " (after \"" << c.passes[i].eventsBefore << "\")";
    }
  }
}

// A burst longer than the queue: the oldest events are taken at once, as they are pushed out, and the
// newest the queue holds are still each read by a pass; nothing is read twice and the key ends up.
TEST(DeliveredKeys, ABurstPastTheQueuesBoundKeepsTheNewestTapsAndEndsUp) {
  constexpr size_t kTaps = 1000;
  DeliveredKeys keys;
  for (size_t i = 0; i < kTaps; ++i) {
    keys.Press(kKey);
    keys.Release(kKey);
  }
  size_t pressesRead = 0;
  bool wasDown = false;
  for (size_t pass = 0; pass < 4 * DeliveredKeys::kQueueSize; ++pass) {
    keys.TakeForPass();
    const bool isDown = keys.IsDown(kKey);
    if (isDown && !wasDown) ++pressesRead;
    wasDown = isDown;
  }
  EXPECT_EQ(pressesRead, DeliveredKeys::kQueueSize / 2);
  EXPECT_FALSE(keys.IsDown(kKey));
  keys.Press(kOther);  // the queue takes new events as before
  keys.TakeForPass();
  EXPECT_TRUE(keys.IsDown(kOther));
}

}  // namespace
