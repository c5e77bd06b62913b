// The design buttons: their shared press counter pass by pass, the selection and its recolouring, the
// backings and pictures as drawn, the hit areas, and the easing of growth and scale in the precision
// each is worked in (the resting values just short of the targets are the proof of it).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/design_buttons.h"
#include "editor/editor.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "support/fixtures.h"

namespace {

// Over the middle of button i, with the left button down or up.
Sample Down(int i) { return {130 * i + 80, 115, 1}; }
Sample Up(int i) { return {130 * i + 80, 115, 0}; }
constexpr Sample kAway{200, 150, 0}, kAwayDown{200, 150, 1};
constexpr Sample kGap{145, 115, 0}, kGapDown{145, 115, 1};  // between the backings of buttons 1 and 2

const Colour kGrey = 0x323232u;    // (50, 50, 50)
const Colour kYellow = 0xFFF100u;  // (255, 241, 0)

// The step alone, on a state whose button pictures are distinct made-up handles, so the trace tells
// which picture each call drew. The kit is not running: the draws only report themselves.
class DesignStep : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessReset();
    for (int i = 0; i < 5; ++i) s.designButtonImages[i] = 100 + i;
    s.designButtonTwoPImage = 150;
    InitEditorState(s);
  }
  // One pass of the step on the given mouse sample; the kit calls it made.
  std::vector<RecordedCall> Pass(Sample m) { return StepOnSample(s, DesignButtons, m); }
  void Select(int design) {
    s.designIndex = design;
    for (int i = 0; i < 5; ++i) s.designButtonColour[i] = i == design ? kYellow : kGrey;
  }
  EditorState s{};
};

// The colour of each backing as one pass drew them.
std::vector<Colour> BackingColours(const std::vector<RecordedCall>& calls) {
  std::vector<Colour> out;
  for (const auto& c : NamedIn(calls, "FillRoundRectSmooth")) out.push_back(static_cast<Colour>(c.args[7]));
  return out;
}

TEST_F(DesignStep, PressCounterPassByPass) {
  const struct {
    const char* name;
    std::vector<Sample> samples;  // one per pass
    std::vector<int> hold;        // holdDesign after each pass
    std::vector<std::pair<int, int>> selected;  // (pass, design index) of every selection
  } rows[] = {
      {"one pressed pass, released over the button: nothing", {Down(2), Up(2)}, {1, 0}, {}},
      {"held press selects once, on its second pass", {Down(2), Down(2), Down(2), Down(2), Down(2)}, {1, 2, 3, 4, 5},
       {{2, 2}}},
      {"pressed over one button, then over another: the second is selected", {Down(0), Down(3)}, {1, 2}, {{2, 3}}},
      {"released away at 1: the next pressed pass over any button selects",
       {Down(1), kAway, kAway, Down(4)}, {1, 1, 1, 2}, {{4, 4}}},
      {"left at 1 with the button held, back over a button held: selects",
       {Down(2), kAwayDown, kAwayDown, Down(2)}, {1, 1, 1, 2}, {{4, 2}}},
      {"released away at 2: nothing until an up pass over a button",
       {Down(1), Down(1), kAway, Down(3), Down(3), Up(3), Down(3), Down(3)}, {1, 2, 2, 3, 4, 0, 1, 2},
       {{2, 1}, {8, 3}}},
      {"the gap between two backings is over neither", {Down(0), kGapDown, kGap, Down(1)}, {1, 1, 1, 2}, {{4, 1}}},
      {"pressed away, dragged over a button", {kAwayDown, Down(3), Down(3)}, {0, 1, 2}, {{3, 3}}},
  };
  for (const auto& row : rows) {
    InitEditorState(s);
    std::vector<int> hold;
    std::vector<std::pair<int, int>> selected;
    for (size_t k = 0; k < row.samples.size(); ++k) {
      s.plateX = 0.0f;  // a selection sets both
      s.designIndex = -1;
      Pass(row.samples[k]);
      hold.push_back(s.holdDesign);
      const bool now = s.designIndex != -1;
      if (now) selected.emplace_back(static_cast<int>(k + 1), s.designIndex);
      EXPECT_EQ(s.plateX, now ? -50.0f : 0.0f) << row.name << ", pass " << k + 1;
    }
    EXPECT_EQ(hold, row.hold) << row.name;
    EXPECT_EQ(selected, row.selected) << row.name;
  }
}

TEST_F(DesignStep, SelectionRecoloursTheBackingsDrawnAfterIt) {
  const std::vector<Colour> G5{kGrey, kGrey, kGrey, kGrey, kGrey};
  const struct {
    int from, press;
    std::vector<Colour> drawn, next;  // the backings of the selecting pass and of the pass after it
  } rows[] = {
      {0, 2, {kYellow, kGrey, kGrey, kGrey, kGrey}, {kGrey, kGrey, kYellow, kGrey, kGrey}},
      {4, 0, G5, {kYellow, kGrey, kGrey, kGrey, kGrey}},
      {3, 1, G5, {kGrey, kYellow, kGrey, kGrey, kGrey}},
      {1, 3, {kGrey, kYellow, kGrey, kGrey, kGrey}, {kGrey, kGrey, kGrey, kYellow, kGrey}},
      {2, 2, {kGrey, kGrey, kYellow, kGrey, kGrey}, {kGrey, kGrey, kYellow, kGrey, kGrey}},
  };
  for (const auto& row : rows) {
    const std::string name = "design " + std::to_string(row.from + 1) + " to " + std::to_string(row.press + 1);
    InitEditorState(s);
    Select(row.from);
    s.holdDesign = 1;
    const auto calls = Pass(Down(row.press));
    EXPECT_EQ(s.designIndex, row.press) << name;
    EXPECT_EQ(BackingColours(calls), row.drawn) << name;

    // Five greys then the yellow, packed right after the pressed button's picture and before the next
    // button's backing.
    std::vector<std::string> ops;
    std::vector<std::vector<double>> packed;
    for (const auto& c : calls) {
      if (c.op == "PackColour") packed.push_back(c.args);
      if (c.op != "PackColour" || ops.empty() || ops.back() != "PackColour") ops.push_back(c.op);
    }
    EXPECT_EQ(packed, (std::vector<std::vector<double>>{
                          {50, 50, 50}, {50, 50, 50}, {50, 50, 50}, {50, 50, 50}, {50, 50, 50}, {255, 241, 0}}))
        << name;
    ASSERT_GE(ops.size(), 2u * row.press + 3) << name;
    EXPECT_EQ(ops[2 * row.press + 1], "DrawImageCentredScaled") << name;
    EXPECT_EQ(ops[2 * row.press + 2], "PackColour") << name;

    EXPECT_EQ(BackingColours(Pass(Up(row.press))), row.next) << name;
    EXPECT_EQ(Pass(kAway).size(), 10u) << name << ": no colour is packed without a selection";
  }
}

TEST_F(DesignStep, BackingsAndPicturesAsDrawn) {
  const struct {
    float grow;
    double dx1, y1, dx2, y2;  // corners, x relative to the offset P
  } rows[] = {
      {0.0f, 28, 98, 132, 132},
      {2.0f, 27, 97.75, 133, 134},
      {10.0f, 23, 96.75, 137, 142},
  };
  for (const auto& row : rows) {
    InitEditorState(s);
    Select(1);
    for (int i = 0; i < 5; ++i) {
      s.designButtonGrow[i] = row.grow;
      s.designButtonScale[i] = 0.5f + 0.125f * i;
    }
    const auto calls = Pass(kAway);
    ASSERT_EQ(calls.size(), 10u);
    for (int i = 0; i < 5; ++i) {
      const double P = 130 * i;
      const std::string name = "button " + std::to_string(i) + " at growth " + std::to_string(row.grow);
      EXPECT_EQ(calls[2 * i].op, "FillRoundRectSmooth") << name;
      EXPECT_EQ(calls[2 * i].args, (std::vector<double>{P + row.dx1, row.y1, P + row.dx2, row.y2, 6, 6, 4,
                                                        double(i == 1 ? kYellow : kGrey), 1, 1}))
          << name;
      EXPECT_EQ(calls[2 * i + 1].op, "DrawImageCentredScaled") << name;
      EXPECT_EQ(calls[2 * i + 1].args, (std::vector<double>{P + 80, 115, 0.5 + 0.125 * i, 0, 100.0 + i, 1, 0}))
          << name;
    }
  }
}

TEST_F(DesignStep, SecondPlayerChangesButtonFivesPictureOnly) {
  const struct {
    Flag secondPlayer;
    std::vector<double> pictures;
  } rows[] = {{0, {100, 101, 102, 103, 104}}, {1, {100, 101, 102, 103, 150}}};
  for (const auto& row : rows) {
    s.secondPlayer = row.secondPlayer;
    std::vector<double> drawn;
    for (const auto& c : NamedIn(Pass(kAway), "DrawImageCentredScaled")) drawn.push_back(c.args[4]);
    EXPECT_EQ(drawn, row.pictures) << "secondPlayer " << int(row.secondPlayer);
  }
}

TEST_F(DesignStep, HitAreaIsTheInteriorOfTheBackingAtRest) {
  const struct {
    int dx, y;  // x relative to the offset P
    bool grown;  // every backing grown to 10 first: 5 px wider each side, 10 px deeper
    bool over;
  } rows[] = {
      {28, 115, false, false}, {132, 115, false, false}, {80, 98, false, false}, {80, 132, false, false},
      {29, 99, false, true},   {131, 131, false, true},  {29, 131, false, true}, {131, 99, false, true},
      {25, 115, true, false},  {135, 115, true, false},  {80, 97, true, false},  {80, 140, true, false},
      {29, 115, true, true},   {133, 115, false, false}, {157, 115, false, false},
  };
  for (int i = 0; i < 5; ++i)
    for (const auto& row : rows) {
      InitEditorState(s);
      for (float& g : s.designButtonGrow) g = row.grown ? 10.0f : 0.0f;
      const float before = s.designButtonGrow[i];
      Pass({130 * i + row.dx, row.y, 1});
      const std::string name = "button " + std::to_string(i) + " at P+" + std::to_string(row.dx) + ", " +
                               std::to_string(row.y) + (row.grown ? ", grown" : "");
      EXPECT_EQ(s.holdDesign, row.over ? 1 : 0) << name;
      EXPECT_EQ(s.designButtonGrow[i] > before || (before == 10.0f && s.designButtonGrow[i] == 10.0f), row.over)
          << name;
    }
}

TEST_F(DesignStep, EasingTimelines) {
  const struct {
    const char* name;
    float scale, grow;  // at the start
    Sample where;
    std::vector<float> scales, grows;  // as drawn in passes 1, 2, 3, ...
    float restScale;                   // exactly, after 300 passes
    float restGrow;                    // exactly, or an upper bound when shrinking (it fades through
    bool growBound;                    // the subnormals rather than resting)
  } rows[] = {
      {"not hovered from scale 0", 0.0f, 0.0f, kAway, {0.0f, 0.2f, 0.36f, 0.488f}, {0, 0, 0, 0}, 0.99999988f, 0.0f, false},
      {"hovered from scale 1", 1.0f, 0.0f, Up(3), {1.0f, 1.02f, 1.036f, 1.0488f}, {0, 2, 3.6f, 4.88f}, 1.0999998f,
       9.999998f, false},
      {"left after resting hovered", 1.0999998f, 9.999998f, kAway, {1.0999998f, 1.08f, 1.064f},
       {9.999998f, 8, 6.4f}, 1.0000002f, 1e-20f, true},
  };
  for (const auto& row : rows) {
    InitEditorState(s);
    s.designButtonScale[3] = row.scale;
    s.designButtonGrow[3] = row.grow;
    for (size_t k = 0; k < row.scales.size(); ++k) {
      const float growDrawn = s.designButtonGrow[3];
      const auto calls = Pass(row.where);
      const auto pictures = NamedIn(calls, "DrawImageCentredScaled");
      const auto backings = NamedIn(calls, "FillRoundRectSmooth");
      EXPECT_FLOAT_EQ(static_cast<float>(pictures[3].args[2]), row.scales[k]) << row.name << ", pass " << k + 1;
      EXPECT_FLOAT_EQ(growDrawn, row.grows[k]) << row.name << ", pass " << k + 1;
      EXPECT_EQ(backings[3].args[3], double(growDrawn + 132.0f)) << row.name << ", pass " << k + 1;
    }
    for (int k = 0; k < 300; ++k) Pass(row.where);
    EXPECT_EQ(s.designButtonScale[3], row.restScale) << row.name;
    if (row.growBound) {
      EXPECT_LT(s.designButtonGrow[3], row.restGrow) << row.name;
    } else {
      EXPECT_EQ(s.designButtonGrow[3], row.restGrow) << row.name;
    }
    // The other buttons, never hovered, rest as from the start.
    EXPECT_EQ(s.designButtonScale[0], 0.99999988f) << row.name;
    EXPECT_EQ(s.designButtonGrow[0], 0.0f) << row.name;
  }
}

TEST_F(DesignStep, HoveredScaleIsWorkedInDoublePrecision) {
  // From 0.25 the double-precision step gives 0.41999999; in single precision it would be 0.42000002.
  s.designButtonScale[1] = 0.25f;
  Pass(Up(1));
  EXPECT_EQ(s.designButtonScale[1], 0.419999987f);
  EXPECT_NE(s.designButtonScale[1], 0.25f + (1.1f - 0.25f) / 5.0f);
}

// ---- through the real editor ----

TEST(DesignButtons, ClickSlidesThePlateInAgainWithTheNewDesign) {
  // Sample k (from 1) is taken at the end of pass k and seen by pass k + 1: the pressed samples 11
  // and 12 are seen by passes 12 and 13, and pass 13 selects.
  const struct {
    int button;
    std::vector<Colour> colours;
  } rows[] = {
      {0, {kYellow, kGrey, kGrey, kGrey, kGrey}},  // the design already selected: no colour changes
      {2, {kGrey, kGrey, kYellow, kGrey, kGrey}},
  };
  for (const auto& row : rows) {
    std::vector<Sample> samples(10, kAway);
    samples.push_back(Down(row.button));
    samples.push_back(Down(row.button));
    samples.push_back(Up(row.button));
    samples.push_back(kAway);
    samples.push_back(kAway);
    const EditorRun run(Script(samples));
    const auto& passes = run.passes;
    const EditorState& state = run.state;
    ASSERT_EQ(passes.size(), 15u);
    const std::string name = "button " + std::to_string(row.button);
    auto buttonCalls = [&](int pass, const char* op) {
      // The design buttons' turns: from the first backing of radius 6 (theirs alone) through the fifth
      // picture after it.
      std::vector<RecordedCall> turns;
      int pictures = 0;
      for (const RecordedCall& c : passes[pass - 1]) {
        if (turns.empty() && !(c.op == "FillRoundRectSmooth" && c.args[4] == 6)) continue;
        turns.push_back(c);
        if (c.op == "DrawImageCentredScaled" && ++pictures == 5) break;
      }
      return NamedIn(turns, op);
    };
    auto colours = [&](int pass) { return BackingColours(buttonCalls(pass, "FillRoundRectSmooth")); };
    auto plate = [&](int pass) { return NamedIn(passes[pass - 1], "DrawImageAt")[0].args; };

    // The start: pictures at scale 0 in pass 1, growing in; design 1 yellow.
    EXPECT_EQ(buttonCalls(1, "DrawImageCentredScaled")[0].args[2], 0.0) << name;
    EXPECT_EQ(buttonCalls(2, "DrawImageCentredScaled")[0].args[2], double(0.2f)) << name;
    EXPECT_EQ(colours(1), (std::vector<Colour>{kYellow, kGrey, kGrey, kGrey, kGrey})) << name;

    // Pass 13 selects, after its plate was drawn still sliding in from -100; pass 14 draws the chosen
    // design's plate from -50, and the plate eases on from there.
    EXPECT_EQ(buttonCalls(12, "PackColour").size(), 0u) << name;
    EXPECT_EQ(buttonCalls(13, "PackColour").size(), 6u) << name;
    EXPECT_EQ(plate(13)[0], -28) << name;
    EXPECT_EQ(plate(13)[2], state.plateImages[0]) << name;
    EXPECT_EQ(plate(14)[0], -50) << name;
    EXPECT_EQ(plate(14)[2], state.plateImages[row.button]) << name;
    EXPECT_EQ(plate(15)[0], -45) << name;
    EXPECT_EQ(colours(13), (std::vector<Colour>{kYellow, kGrey, kGrey, kGrey, kGrey})) << name;
    EXPECT_EQ(colours(14), row.colours) << name;
    EXPECT_EQ(state.designIndex, row.button) << name;
    EXPECT_EQ(state.holdDesign, 0) << name << ": released over the button";
  }
}

}  // namespace
