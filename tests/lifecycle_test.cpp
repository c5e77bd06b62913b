// The entry procedure's life: start-up order, the frame loop's pass structure and its three exits,
// the mouse sample, and shut-down. Runs the real RunEditor on the headless backend.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor.h"
#include "platform/headless.h"
#include "support/fixtures.h"

namespace {

// Resets the headless backend before and after each test, so a script, a failure switch or a
// present hook set by one test cannot reach the next; the fixture's state starts zeroed.
class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override { HeadlessReset(); }
  void TearDown() override { HeadlessReset(); }
  TempWorkDir dir;
  EditorState state{};
};

// Builds n empty passes with no mouse movement, no buttons and no keys; the loop runs one pass per
// entry, and the pump after the last one reports the close.
std::vector<ScriptedPass> Passes(int n) { return std::vector<ScriptedPass>(static_cast<size_t>(n)); }

// The ops of the trace, without the ones that only read or draw, so the loop's skeleton shows.
std::vector<std::string> Skeleton(const TraceRecorder& trace) {
  // Keeps, in trace order, only the pump, clear, mouse reads, present and shut-down calls.
  std::vector<std::string> ops;
  for (const RecordedCall& c : trace.calls)
    if (c.op == "PumpMessages" || c.op == "ClearTarget" || c.op == "ReadMousePosition" ||
        c.op == "ReadMouseButtons" || c.op == "PresentFrame" || c.op == "ShutDownKit")
      ops.push_back(c.op);
  return ops;
}

TEST_F(Lifecycle, StartUpConfiguresTheKitInOrderBeforeStarting) {
  // With no passes scripted, the first pump of the loop ends it, so the trace holds start-up, the
  // present before the loop and shut-down.
  HeadlessSetScript(Passes(0));
  TraceRecorder trace;
  EXPECT_EQ(RunEditor(state), 0);
  // Guards the indexed reads of the first six calls below.
  ASSERT_GE(trace.calls.size(), 6u);
  const struct {
    const char* op;
    std::vector<double> args;
  } expected[] = {
      {"EnableKitLog", {0}},
      {"SetWindowTitle", {}},
      {"ChangeWindowMode", {1}},
      {"RequestScreenMode", {740, 160, 32, 60}},
      {"SelectWindowStyle", {7}},
      {"StartKit", {}},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(trace.calls[i].op, expected[i].op) << "call " << i;
    EXPECT_EQ(trace.calls[i].args, expected[i].args) << expected[i].op;
  }
  // The title call carries its text apart from its numeric args, which are empty.
  EXPECT_EQ(trace.calls[1].text, "Quellith");

  // After the loading step: the two colours (grey, then yellow), the back buffer, the first present.
  std::vector<std::string> tail;
  // Filtering to these three ops shows that both colours are packed before the draw target is
  // chosen, and that only one present happens when no pass runs.
  for (const RecordedCall& c : trace.calls)
    if (c.op == "PackColour" || c.op == "SelectDrawTarget" || c.op == "PresentFrame") tail.push_back(c.op);
  const std::vector<std::string> want = {"PackColour", "PackColour", "SelectDrawTarget", "PresentFrame"};
  EXPECT_EQ(tail, want);
  const auto colours = trace.Named("PackColour");
  EXPECT_EQ(colours[0].args, (std::vector<double>{50, 50, 50}));
  EXPECT_EQ(colours[1].args, (std::vector<double>{255, 241, 0}));
  EXPECT_EQ(trace.Named("SelectDrawTarget")[0].args, (std::vector<double>{-2}));
}

TEST_F(Lifecycle, EachPassPumpsClearsSamplesTheMouseThenPresents) {
  HeadlessSetScript(Passes(2));
  TraceRecorder trace;
  EXPECT_EQ(RunEditor(state), 0);
  // The pump after pass 2 is followed straight by ShutDownKit, with no clear or present.
  const std::vector<std::string> want = {
      "PresentFrame",                                                                        // before the loop
      "PumpMessages", "ClearTarget", "ReadMousePosition", "ReadMouseButtons", "PresentFrame",  // pass 1
      "PumpMessages", "ClearTarget", "ReadMousePosition", "ReadMouseButtons", "PresentFrame",  // pass 2
      "PumpMessages",                                                                        // reports the close
      "ShutDownKit"};
  EXPECT_EQ(Skeleton(trace), want);
  EXPECT_EQ(trace.Named("ClearTarget")[0].args.size(), 0u) << "the whole target is cleared";
}

// Every case calls HeadlessReset first because the start and present failure switches would
// otherwise carry over from the previous case.
TEST_F(Lifecycle, EveryExitShutsDownAndReturnsZero) {
  struct Case {
    const char* name;
    bool failStart;
    // Presents are counted from 1, so 3 is the present of pass 2: two clears have happened when it
    // fails, giving passesRun 2.
    int failPresent;  // 1 = the present before the loop
    int scriptPasses;
    int passesRun;  // ClearTarget calls
  };
  const Case cases[] = {
      {"window closed after three passes", false, 0, 3, 3},
      {"first present fails: no pass", false, 1, 5, 0},
      {"present of pass 2 fails", false, 3, 5, 2},
      {"the kit refuses to start (second copy)", true, 0, 5, 0},
  };
  for (const Case& c : cases) {
    HeadlessReset();
    HeadlessFailStart(c.failStart);
    HeadlessFailPresent(c.failPresent);
    HeadlessSetScript(Passes(c.scriptPasses));
    EditorState s{};
    TraceRecorder trace;
    EXPECT_EQ(RunEditor(s), 0) << c.name;
    EXPECT_EQ(trace.Count("ClearTarget"), c.passesRun) << c.name;
    EXPECT_EQ(trace.Count("ShutDownKit"), 1) << c.name;
    // Shut-down must be the very last call on every exit, including a start the kit refused.
    EXPECT_EQ(trace.calls.back().op, "ShutDownKit") << c.name;
    EXPECT_EQ(s.fontNameFile, nullptr) << c.name << ": the font-name file is closed";
  }
}

TEST_F(Lifecycle, AFailedStartLoadsNothing) {
  // A plate picture is present on disk, yet both handles stay -1, which shows that loading is
  // skipped after a refused start.
  WriteFile("Graphs/NamePlate_1.png", TinyPng());
  HeadlessFailStart(true);
  HeadlessSetScript(Passes(1));
  EXPECT_EQ(RunEditor(state), 0);
  EXPECT_EQ(state.plateImages[0], -1);
  EXPECT_EQ(state.nameFont, -1);
}

// The hook reads the state at each present. The present of pass k shows script[k-1], because the
// mouse is read after the clear of that pass. The values -7, 745 and button mask 6 must arrive
// unchanged, with no clamping.
TEST_F(Lifecycle, TheMouseIsSampledAtTheEndOfEachPassForTheNext) {
  std::vector<ScriptedPass> script = Passes(3);
  script[0].mouseX = 300, script[0].mouseY = 120, script[0].buttons = 1;
  script[1].mouseX = -7, script[1].mouseY = 200, script[1].buttons = 6;
  script[2].mouseX = 745, script[2].mouseY = 10, script[2].buttons = 0;
  HeadlessSetScript(script);
  struct Seen {
    int x, y;
    unsigned buttons;
  };
  std::vector<Seen> atPresent;
  HeadlessOnPresent([&](int, const unsigned char*, int) {
    atPresent.push_back({state.mouseX, state.mouseY, state.mouseButtons});
  });
  EXPECT_EQ(RunEditor(state), 0);
  // Four presents: the one before the loop plus one for each of the three passes.
  ASSERT_EQ(atPresent.size(), 4u);
  EXPECT_EQ(atPresent[0].x, 0);  // before the loop: (0, 0), no button
  EXPECT_EQ(atPresent[0].buttons, 0u);
  for (size_t pass = 0; pass < 3; ++pass) {
    EXPECT_EQ(atPresent[pass + 1].x, script[pass].mouseX) << "pass " << pass + 1;
    EXPECT_EQ(atPresent[pass + 1].y, script[pass].mouseY) << "pass " << pass + 1;
    EXPECT_EQ(atPresent[pass + 1].buttons, static_cast<unsigned>(script[pass].buttons)) << "pass " << pass + 1;
  }
}

TEST_F(Lifecycle, InitialStateMatchesAFreshStart) {
  // No pass runs, so what is checked is only what start-up leaves behind.
  HeadlessSetScript(Passes(0));
  EXPECT_EQ(RunEditor(state), 0);
  EXPECT_EQ(state.upperLine[0], '\n');
  EXPECT_EQ(state.lowerLine[0], '\n');
  for (int i = 1; i < kLineBytes; ++i) {
    ASSERT_EQ(state.upperLine[i], 0) << i;
    ASSERT_EQ(state.lowerLine[i], 0) << i;
  }
  EXPECT_EQ(state.upperLength, 0);
  EXPECT_EQ(state.entryHandle, -1);
  EXPECT_EQ(state.designIndex, 0);
  EXPECT_EQ(state.badgeIndex, 22);
  EXPECT_EQ(state.backgroundShown, 1);
  EXPECT_EQ(state.badgeShown, 0);
  EXPECT_EQ(state.plateX, -100.0f);
  // 0xFFF100 is the yellow packed at start-up (255, 241, 0), marking design 0 as chosen. 0x323232
  // is the grey (50, 50, 50) of the other four buttons.
  EXPECT_EQ(state.designButtonColour[0], 0xFFF100u);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(state.designButtonColour[i], 0x323232u) << i;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(state.designButtonScale[i], 0.0f) << i;
  EXPECT_EQ(state.shownBadgeImage, -1);
}

}  // namespace
