// The text-entry boxes step, pass by pass: the mouse sample, the design and what is typed go in per pass
// (typed text through the headless pump, as the real pump delivers it), and the edit flags, the lines,
// their lengths and the kit calls of the step come out. One run through the real editor shows a typed
// name reaching the plate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "editor/editor.h"
#include "editor/entry_boxes.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "support/fixtures.h"

namespace {

// Which box's edit runs after a step: kUpper is the title box, tested at kUy, and kLower is the
// name box, tested at kLy; Play folds the state's two flags into one of these.
constexpr int kNoEdit = 0, kUpper = 1, kLower = 2;

// One row of a script. typed, enter and escape go to the headless pump; the mouse sample and
// design are written straight into the state; editing is only the expectation checked after the
// step.
struct Pass {
  int x = 0, y = 0, buttons = 0;  // the mouse sample the step sees
  std::string typed;              // UTF-8, delivered by the pump at the top of the pass
  bool enter = false, escape = false;
  int design = 0;
  int editing = kNoEdit;  // expected after the step
};

// One pass: the sample, the run of the edit expected after it, the design, and what the pump delivers.
Pass Row(int x, int y, int buttons, int editing = kNoEdit, int design = 0, std::string typed = "", bool enter = false,
         bool escape = false) {
  // Defaults let most rows be written as a short sample plus the expected edit, e.g. Row(kLx, kLy,
  // 1, kLower).
  Pass p;
  p.x = x;
  p.y = y;
  p.buttons = buttons;
  p.editing = editing;
  p.design = design;
  p.typed = std::move(typed);
  p.enter = enter;
  p.escape = escape;
  return p;
}

// Every test starts from a state reset by InitEditorState; tests that loop reset it again per case
// so an edit left running by one case cannot block the next.
class EntryBoxesStep : public RunningKit {
 protected:
  void SetUp() override {
    RunningKit::SetUp();
    InitEditorState(s);
  }
  // Runs one pass of the step per row and checks which edit runs after it; `each` sees the state after
  // every pass.
  template <typename Each>
  void Play(const char* name, const std::vector<Pass>& passes, Each each) {
    // Only what the pump delivers goes into the script; the mouse sample is not scripted but set
    // on the state after the pump runs.
    std::vector<ScriptedPass> script;
    for (const Pass& p : passes) {
      ScriptedPass sp;
      sp.typed = p.typed;
      sp.enter = p.enter;
      sp.escape = p.escape;
      script.push_back(sp);
    }
    HeadlessSetScript(script);
    for (size_t i = 0; i < passes.size(); ++i) {
      const Pass& p = passes[i];
      // The pump runs before the sample is stored and the step is called, so text typed in a pass
      // is already in the entry when that pass's step reads it.
      ASSERT_EQ(PumpMessages(), 0);
      s.mouseX = p.x;
      s.mouseY = p.y;
      s.mouseButtons = static_cast<std::uint32_t>(p.buttons);
      s.designIndex = p.design;
      EntryBoxes(s);
      // Both flags set at once is never allowed, so it is checked separately on the next line.
      const int editing = s.editingUpper ? kUpper : (s.editingLower ? kLower : kNoEdit);
      EXPECT_EQ(editing, p.editing) << name << ", pass " << i + 1;
      EXPECT_FALSE(s.editingUpper && s.editingLower) << name;
      each(i);
    }
  }
  void Play(const char* name, const std::vector<Pass>& passes) {
    Play(name, passes, [](size_t) {});
  }
  void SetLine(char* line, const char* text) {
    // Zeroing all kLineBytes first leaves no old bytes after the terminator; the text must fit in
    // kLineBytes.
    std::memset(line, 0, kLineBytes);
    std::strcpy(line, text);
  }
  EditorState s{};
};

// A point inside each box, and points on or just outside their drawn edges.
constexpr int kUx = 400, kUy = 25, kLx = 400, kLy = 60;

TEST_F(EntryBoxesStep, AnEditStartsOnlyOnTheFirstPressedPassInsideABox) {
  struct Point {
    int x, y, editing;
  };
  // Inside points sit one pixel within the drawn outlines, 330 to 595 by 10 to 40 for the title
  // and 330 to 535 by 45 to 75 for the name; points on an outline start nothing.
  const Point points[] = {
      {kUx, kUy, kUpper}, {331, 11, kUpper}, {594, 39, kUpper},    // inside the title box, corners of its area
      {kLx, kLy, kLower}, {331, 46, kLower}, {534, 74, kLower},    // inside the name box
      {330, kUy, kNoEdit}, {595, kUy, kNoEdit}, {kUx, 10, kNoEdit}, {kUx, 40, kNoEdit},  // the title box's edges
      {330, kLy, kNoEdit}, {535, kLy, kNoEdit}, {kLx, 45, kNoEdit}, {kLx, 75, kNoEdit},  // the name box's edges
      {550, kLy, kNoEdit}, {-5, -5, kNoEdit}, {100000, 25, kNoEdit},                     // elsewhere
  };
  for (const Point& p : points) {
    InitEditorState(s);
    const std::string name = "press at " + std::to_string(p.x) + "," + std::to_string(p.y);
    Play(name.c_str(), {Row(p.x, p.y, 1, p.editing)});
    if (p.editing != kNoEdit) {
      // Deleting the entry each time keeps the kit's entry count from growing across the points.
      DeleteTextEntry(s.entryHandle);
    }
  }
}

TEST_F(EntryBoxesStep, HeldOrDraggedPressesStartNothing) {
  TraceRecorder trace;
  // The press begun at x 100 is still held when it reaches the box, so only the fifth row, a fresh
  // press after the release, creates an entry.
  Play("a press begun outside and dragged into the name box",
       {Row(100, 60, 1), Row(kLx, kLy, 1), Row(kLx, kLy, 1), Row(kLx, kLy, 0), Row(kLx, kLy, 1, kLower)});
  EXPECT_EQ(trace.Count("CreateTextEntry"), 1);
  Play("while the edit runs, a click anywhere does nothing",
       {Row(kUx, kUy, 0, kLower), Row(kUx, kUy, 1, kLower),
        Row(kLx, kLy, 0, kLower), Row(kLx, kLy, 1, kLower)});
  EXPECT_EQ(trace.Count("CreateTextEntry"), 1);
  // Enter ends the edit while the button is down; that held press must be released before a press
  // on the title box starts a second edit.
  Play("a press held on after Enter ended the edit starts nothing",
       {Row(kLx, kLy, 1, kNoEdit, 0, "", true, false), Row(kLx, kLy, 1), Row(kLx, kLy, 0), Row(kUx, kUy, 1, kUpper)});
  EXPECT_EQ(trace.Count("CreateTextEntry"), 2);
  EXPECT_EQ(s.holdEntry, 1);
  const auto creates = trace.Named("CreateTextEntry");
  // The first argument of CreateTextEntry is the byte capacity: 20 for the name, 30 for the title.
  EXPECT_EQ(creates[0].args, (std::vector<double>{20, 1, 0, 0, 0, 0})) << "the name holds 20 bytes";
  EXPECT_EQ(creates[1].args, (std::vector<double>{30, 1, 0, 0, 0, 0})) << "the title holds 30 bytes";
}

TEST_F(EntryBoxesStep, EnterAndEscKeepTheTypedTextAndSetTheLength) {
  struct Case {
    const char* name;
    int x, y;
    const char* typed;  // UTF-8
    bool enter;
    const char* line;   // CP932 afterwards
    int length;
  } cases[] = {
      {"Enter on the name", kLx, kLy, "Taro", true, "Taro", 4},
      {"Esc on the name", kLx, kLy, "Taro", false, "Taro", 4},
      {"Enter on the title", kUx, kUy, "Champion", true, "Champion", 8},
      {"Esc on the title", kUx, kUy, "Champion", false, "Champion", 8},
      {"double-byte characters count 2", kLx, kLy, "\xE5\x90\x8D\xE5\x89\x8D", true, "\x96\xBC\x91\x4F", 4},
      {"Enter on an empty entry", kLx, kLy, "", true, "", 0},
  };
  for (const Case& c : cases) {
    InitEditorState(s);
    SetLine(s.upperLine, "OLD TITLE");
    SetLine(s.lowerLine, "OLD");
    s.upperLength = 9;
    s.lowerLength = 3;
    // A case on the title row works on the upper line and length; every other case on the lower
    // ones.
    char* line = c.y == kUy ? s.upperLine : s.lowerLine;
    std::int32_t& length = c.y == kUy ? s.upperLength : s.lowerLength;
    const int editing = c.y == kUy ? kUpper : kLower;
    Play(c.name, {Row(c.x, c.y, 1, editing)}, [&](size_t) {
      EXPECT_STREQ(line, "") << c.name << ": the edit's first pass empties the line";
      EXPECT_EQ(length, 0) << c.name;
    });
    // While text is typed the line already shows it, but the length stays 0 until Enter or Esc.
    Play(c.name, {Row(c.x, c.y, 0, editing, 0, c.typed)}, [&](size_t) {
      EXPECT_STREQ(line, c.line) << c.name << ": the line shows the text while it is typed";
      EXPECT_EQ(length, 0) << c.name << ": the length waits for the end of the edit";
    });
    // The handle is kept before the ending pass so the entry can be queried once the edit has
    // closed it.
    const int handle = s.entryHandle;
    Play(c.name, {Row(c.x, c.y, 0, kNoEdit, 0, "", c.enter, !c.enter)});
    EXPECT_STREQ(line, c.line) << c.name;
    EXPECT_EQ(length, c.length) << c.name;
    EXPECT_EQ(QueryTextEntry(handle), -1) << c.name << ": the entry is deleted when the edit ends";
    Play(c.name, {Row(c.x, c.y, 0, kNoEdit, 0, "more")});
    EXPECT_STREQ(line, c.line) << c.name << ": typing after the end reaches no line";
  }
}

TEST_F(EntryBoxesStep, DesignFiveEndsATitleEditWithoutALastCopyAndLetsANameEditRun) {
  TraceRecorder trace;
  // Design index 4 is design 5; in the third row it ends the title edit without reading the entry,
  // so "ic" is lost.
  Play("a title edit, then design 5",
       {Row(kUx, kUy, 1, kUpper), Row(kUx, kUy, 0, kUpper, 0, "Hero"),
        Row(kUx, kUy, 0, kNoEdit, 4, "ic")},
       [&](size_t i) {
         if (i == 1) {
           EXPECT_STREQ(s.upperLine, "Hero");
         }
       });
  EXPECT_STREQ(s.upperLine, "Hero") << "the text typed in the last pass before design 5 never reaches the line";
  EXPECT_EQ(s.upperLength, 0);
  EXPECT_EQ(trace.Count("DeleteTextEntry"), 1);
  // Two reads come from the first two passes only; the ending pass makes no last copy.
  EXPECT_EQ(trace.Count("ReadTextEntry"), 2) << "no copy in the pass design 5 ends the edit";

  // Setting 7 shows that every pass in design 5 forces the title length back to 0, not just the
  // pass that ended the edit.
  s.upperLength = 7;
  Play("in design 5 the title box starts nothing and the title stays at length 0",
       {Row(kUx, kUy, 1, kNoEdit, 4), Row(kUx, kUy, 0, kNoEdit, 4)},
       [&](size_t) { EXPECT_EQ(s.upperLength, 0); });
  Play("a name edit runs on through design 5",
       {Row(kLx, kLy, 1, kLower), Row(kLx, kLy, 0, kLower, 4, "Ken"),
        Row(kLx, kLy, 0, kNoEdit, 4, "", true, false)});
  EXPECT_STREQ(s.lowerLine, "Ken");
  EXPECT_EQ(s.lowerLength, 3);
  Play("right after design 5 the title box starts an edit while the overlay still fades",
       {Row(kUx, kUy, 1, kUpper)});
  // The title box already takes a press while dimAlpha, still above 1, is fading back out.
  EXPECT_GT(s.dimAlpha, 1.0f);
}

TEST_F(EntryBoxesStep, TheOverlayFadesInAndOutByATenthPerPass) {
  TraceRecorder trace;
  // Each pass moves the overlay a tenth of the way to its target and draws the value it had before
  // that move: 0, then 15, then 28.5 drawn as 28, then 40.65 drawn as 40.
  std::vector<Pass> passes(200);
  for (Pass& p : passes) p.design = 4;
  std::vector<Pass> back(60);
  Play("design 5 selected", passes);
  // Float rounding stalls the rise at 149.99994, so the drawn opacity peaks at 149.
  EXPECT_EQ(s.dimAlpha, 149.99994f) << "it comes to rest just short of 150";
  Play("another design", back);
  std::vector<int> opacity;
  for (const RecordedCall& c : trace.Named("SelectBlendMode"))
    if (c.args[0] == 1) opacity.push_back(static_cast<int>(c.args[1]));
  ASSERT_EQ(opacity.size(), 260u);
  const std::vector<int> rising = {0, 15, 28, 40, 51, 61, 70, 78, 85, 91, 97, 102};
  // Falling from 149.99994: times 0.9 gives 134.99995, drawn 134, then 121.49 drawn 121.
  const std::vector<int> falling = {149, 134, 121, 109, 98, 88, 79};
  EXPECT_EQ(std::vector<int>(opacity.begin(), opacity.begin() + 12), rising);
  EXPECT_EQ(opacity[47], 148) << "the 48th pass";
  EXPECT_EQ(opacity[48], 149) << "the 49th pass reaches 149";
  EXPECT_EQ(opacity[199], 149);
  EXPECT_EQ(std::vector<int>(opacity.begin() + 200, opacity.begin() + 207), falling);
  EXPECT_EQ(opacity[200 + 47], 1) << "the 48th pass after the return";
  EXPECT_EQ(opacity[200 + 48], 0) << "0 from the 49th pass on";
  EXPECT_EQ(opacity[259], 0);
  // Every pass draws the overlay, even at 0, giving 260 overlay selections; each is followed by a
  // reset, giving 520.
  EXPECT_EQ(trace.Count("SelectBlendMode"), 520) << "normal drawing is put back after every overlay";
}

TEST_F(EntryBoxesStep, DrawsTheBoxesTheOverlayAndTheRunningEntryInOrder) {
  TraceRecorder trace;
  // Buttons 5 have the left bit and another; the step keeps only the left bit.
  Play("a click into the name box", {Row(kLx, kLy, 5, kLower)});
  EXPECT_EQ(s.mouseButtons, 1u) << "only the left button is kept for the rest of the pass";
  std::vector<std::string> ops;
  for (const RecordedCall& c : trace.calls)
    if (c.op != "PumpMessages") ops.push_back(c.op);
  // The name box is filled before the title box, the overlay is drawn in blend mode over the title
  // box in colour 0, and the entry is made, drawn, read and queried in the same pass as the press.
  const std::vector<std::string> expected = {
      "PackColour", "FillRoundRectSmooth", "PackColour", "FillRoundRectSmooth", "SelectBlendMode", "PackColour",
      "FillRoundRectSmooth", "SelectBlendMode", "CreateTextEntry", "ActivateTextEntry", "DrawTextEntry",
      "ReadTextEntry", "QueryTextEntry"};
  EXPECT_EQ(ops, expected);
  const auto boxes = trace.Named("FillRoundRectSmooth");
  EXPECT_EQ(boxes[0].args, (std::vector<double>{330, 45, 535, 75, 5, 5, 4, 0x646464, 1, 1}));
  EXPECT_EQ(boxes[1].args, (std::vector<double>{330, 10, 595, 40, 5, 5, 4, 0x646464, 1, 1}));
  EXPECT_EQ(boxes[2].args, (std::vector<double>{330, 10, 595, 40, 5, 5, 4, 0, 1, 1}));
  // The entry is drawn 5 pixels right of and 6 below the name box's top-left corner.
  EXPECT_EQ(trace.Named("DrawTextEntry")[0].args, (std::vector<double>{335, 51, double(s.entryHandle)}));
}

TEST_F(EntryBoxesStep, AnEntryTheKitCannotMakeEndsTheEditAtOnce) {
  std::vector<int> held;
  // Filling the kit until CreateTextEntry fails leaves no room for the entry the click would need.
  for (int i = 0; i < 300; ++i) {
    const int h = CreateTextEntry(10, 1, 0, 0, 0, 0);
    if (h == -1) break;
    held.push_back(h);
  }
  ASSERT_EQ(held.size(), 256u) << "the kit holds at most 256 entries";
  SetLine(s.lowerLine, "Keep");
  s.lowerLength = 0;
  // A failed create ends the edit in the same pass: no handle, the old line kept, and its length
  // taken from it, 4 for "Keep".
  Play("a click into the name box", {Row(kLx, kLy, 1, kNoEdit, 0, "typed")});
  EXPECT_EQ(s.entryHandle, -1);
  EXPECT_STREQ(s.lowerLine, "Keep");
  EXPECT_EQ(s.lowerLength, 4);
  // The held entries are released so they do not stay taken after the test.
  for (int h : held) DeleteTextEntry(h);
}

// Through the real editor: a name typed and ended by Enter is laid out by its length and drawn on the
// plate from the next pass on.
TEST(EntryBoxesInTheEditor, ATypedNameReachesThePlate) {
  std::vector<ScriptedPass> script(6);
  // The press is sampled at the end of pass 1, so the step first sees it in pass 2 and begins the
  // edit there.
  script[0] = {kLx, kLy, 1, {}, "", false, false};  // sampled at the end of pass 1, seen by pass 2
  script[2].typed = "Yu \xE3\x81\x82";               // "Yu あ": 5 bytes in CP932
  script[3].enter = true;
  EditorRun run(script);
  EXPECT_EQ(run.state.lowerLength, 5);
  EXPECT_STREQ(run.state.lowerLine, "Yu \x82\xA0");
  ASSERT_EQ(run.passes.size(), 6u);
  auto nameDrawn = [&](size_t pass) {
    // The name's line is picked out as the DrawTextLineScaled call whose y argument is 41.
    for (const RecordedCall& c : NamedIn(run.passes[pass], "DrawTextLineScaled"))
      if (c.args[1] == 41) return c.text;
    return std::string("(none)");
  };
  // Index 2 is pass 3; it draws the line copied in pass 2, which the edit's first pass had
  // emptied.
  EXPECT_EQ(nameDrawn(2), "") << "pass 3 draws the line as copied in pass 2: emptied";
  EXPECT_EQ(nameDrawn(3), "Yu \x82\xA0") << "pass 4 draws what pass 3 copied";
  EXPECT_EQ(NamedIn(run.passes[4], "DrawTextEntry").size(), 0u) << "the edit ended in pass 4";
}

}  // namespace
