// The keyboard commands, pass by pass: each row of a table is the set of keys held in one pass, and the
// background flag and the two nudges are checked after the step has run in that pass. One run through the
// real editor shows the effects on the following passes: the grey box gone and the name moved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/keyboard.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "support/fixtures.h"

namespace {

constexpr int kSpace = 0x39, kRight = 0xCD, kLeft = 0xCB, kLShift = 0x2A, kRShift = 0x36;

struct Pass {
  std::vector<int> keys;
  int backgroundShown, lowerNudge, upperNudge;  // after the step
};

struct Case {
  const char* name;
  std::vector<Pass> passes;
};

class Keyboard : public RunningKit {
 protected:
  // Plays the passes, the keys of each made the keyboard's state by a pump, and checks every pass.
  static void Play(const Case& c) {
    std::vector<ScriptedPass> script;
    for (const Pass& p : c.passes) {
      ScriptedPass sp;
      sp.keysDown = p.keys;
      script.push_back(sp);
    }
    HeadlessSetScript(script);
    EditorState s{};
    InitEditorState(s);
    for (size_t i = 0; i < c.passes.size(); ++i) {
      ASSERT_EQ(PumpMessages(), 0);
      KeyboardCommands(s);
      const Pass& want = c.passes[i];
      EXPECT_EQ(s.backgroundShown, want.backgroundShown) << c.name << ", pass " << i + 1;
      EXPECT_EQ(s.lowerNudge, want.lowerNudge) << c.name << ", pass " << i + 1;
      EXPECT_EQ(s.upperNudge, want.upperNudge) << c.name << ", pass " << i + 1;
    }
  }
};

TEST_F(Keyboard, EachKeyActsOncePerPress) {
  const Case cases[] = {
      {"Right held nudges once; a release and a new press nudge again",
       {{{kRight}, 1, 1, 0}, {{kRight}, 1, 1, 0}, {{kRight}, 1, 1, 0}, {{}, 1, 1, 0}, {{kRight}, 1, 2, 0}}},
      {"Left held nudges once",
       {{{kLeft}, 1, -1, 0}, {{kLeft}, 1, -1, 0}, {{}, 1, -1, 0}, {{kLeft}, 1, -2, 0}}},
      {"Right and Left going down together cancel",
       {{{kRight, kLeft}, 1, 0, 0}, {{kRight, kLeft}, 1, 0, 0}, {{kRight}, 1, 0, 0}}},
      {"Left added while Right is held acts on its own",
       {{{kRight}, 1, 1, 0}, {{kRight, kLeft}, 1, 0, 0}}},
      {"Space flips the background once per press; twice restores it",
       {{{kSpace}, 0, 0, 0}, {{kSpace}, 0, 0, 0}, {{}, 0, 0, 0}, {{kSpace}, 1, 0, 0}, {{}, 1, 0, 0}}},
      {"nothing held changes nothing", {{{}, 1, 0, 0}, {{}, 1, 0, 0}}},
  };
  for (const Case& c : cases) Play(c);
}

TEST_F(Keyboard, ShiftChoosesTheTitleOnlyOnThePassTheArrowGoesDown) {
  const Case cases[] = {
      {"left Shift with Right", {{{kLShift, kRight}, 1, 0, 1}, {{kLShift, kRight}, 1, 0, 1}}},
      {"right Shift with Left", {{{kRShift, kLeft}, 1, 0, -1}}},
      {"both Shifts act as one", {{{kLShift, kRShift, kRight}, 1, 0, 1}, {{kLShift, kRShift}, 1, 0, 1}}},
      {"Shift added while Right is held changes nothing",
       {{{kRight}, 1, 1, 0}, {{kRight, kLShift}, 1, 1, 0}, {{kRight}, 1, 1, 0}}},
      {"Shift released while Right is held changes nothing",
       {{{kRight, kRShift}, 1, 0, 1}, {{kRight}, 1, 0, 1}, {{}, 1, 0, 1}, {{kRight}, 1, 1, 1}}},
      {"Shift alone does nothing", {{{kLShift}, 1, 0, 0}}},
      {"Shift with Right and Left together cancels on the title", {{{kLShift, kRight, kLeft}, 1, 0, 0}}},
  };
  for (const Case& c : cases) Play(c);
}

TEST_F(Keyboard, NudgesHaveNoBound) {
  std::vector<Pass> passes;
  for (int i = 1; i <= 300; ++i) {
    passes.push_back({{kLeft}, 1, -i, 0});
    passes.push_back({{}, 1, -i, 0});
  }
  Play({"300 presses of Left", passes});
}

// Through the real editor: a nudge or a flip shows from the pass after the key went down, and the keys
// act while an edit is running too.
TEST(KeyboardInTheEditor, KeysShowOnTheNextPassAndReachThroughAnEdit) {
  std::vector<ScriptedPass> script(8);
  script[0].mouseX = 400;  // sampled at the end of pass 1: a press inside the name's entry box
  script[0].mouseY = 60;
  script[0].buttons = 1;
  script[2].typed = "A B";
  script[2].keysDown = {kSpace};  // the space typed into the entry is also the Space key
  script[3].keysDown = {kRight};
  EditorRun run(script);
  ASSERT_EQ(run.passes.size(), 8u);

  auto greyBoxes = [&](size_t pass) {
    int n = 0;
    for (const RecordedCall& c : NamedIn(run.passes[pass], "PaintRectangle"))
      n += c.args[0] == 0 && c.args[1] == 0 && c.args[2] == 740 && c.args[3] == 160;
    return n;
  };
  EXPECT_EQ(greyBoxes(2), 1) << "pass 3, in which Space goes down, still draws the grey box";
  EXPECT_EQ(greyBoxes(3), 0) << "pass 4 draws none";
  EXPECT_EQ(run.state.backgroundShown, 0);
  EXPECT_EQ(std::string(run.state.lowerLine), "A B") << "the edit took the typed text";
  EXPECT_EQ(run.state.lowerNudge, 1);

  auto nameX = [&](size_t pass) {
    for (const RecordedCall& c : NamedIn(run.passes[pass], "DrawTextLineScaled"))
      if (c.args[1] == 41) return c.args[0];
    return -1e9;
  };
  // The plate still slides on these passes: compare what the nudge adds with a run without it.
  std::vector<ScriptedPass> plain = script;
  plain[3].keysDown.clear();
  EditorRun without(plain);
  auto nameXWithout = [&](size_t pass) {
    for (const RecordedCall& c : NamedIn(without.passes[pass], "DrawTextLineScaled"))
      if (c.args[1] == 41) return c.args[0];
    return -1e9;
  };
  EXPECT_EQ(nameX(3), nameXWithout(3)) << "pass 4, in which Right goes down, is unchanged";
  EXPECT_EQ(nameX(4), nameXWithout(4) + 1) << "pass 5 draws the name one pixel right";
}

}  // namespace
