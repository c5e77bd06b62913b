// The Full and P buttons: their press counters pass by pass (tested before the change for Full, after
// it for P), their backings and labels as drawn, the hit areas, the growth, and what a toggle shows in
// the plate layers from the next pass on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/variant_buttons.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "support/fixtures.h"

namespace {

constexpr Sample kFullDown{300, 42, 1}, kFull{300, 42, 0};
constexpr Sample kPDown{568, 62, 1}, kP{568, 62, 0};
constexpr Sample kAway{200, 150, 0}, kAwayDown{200, 150, 1};

using Step = void (*)(EditorState&);

// One pass of a step alone on the given mouse sample; the kit calls it made.
std::vector<RecordedCall> Pass(EditorState& s, Step step, Sample m) { return StepOnSample(s, step, m); }

EditorState Fresh() {
  HeadlessReset();
  EditorState s{};
  InitEditorState(s);
  s.fullLabelFont = 7;  // made-up handles: the trace tells the labels' fonts apart
  s.smallLabelFont = 8;
  return s;
}

struct Timeline {
  const char* name;
  std::vector<Sample> samples;  // one per pass
  std::vector<int> hold;        // the counter after each pass
  std::vector<int> toggles;     // the passes (from 1) that toggled
};

TEST(FullButton, PressCounterPassByPass) {
  const Timeline rows[] = {
      {"one pressed pass, released over it: toggles in the next pass", {kFullDown, kFull, kFull}, {1, 0, 0}, {2}},
      {"held press toggles once, in its second pass", {kFullDown, kFullDown, kFullDown, kFullDown}, {1, 2, 3, 4}, {2}},
      {"one pressed pass, then away: toggles on return with the button up",
       {kFullDown, kAway, kAway, kFull, kFull}, {1, 1, 1, 0, 0}, {4}},
      {"one pressed pass, then away: toggles on return with the button held",
       {kFullDown, kAwayDown, kFullDown, kFullDown}, {1, 1, 2, 3}, {3}},
      {"left held at 2, back held: nothing more until it has been up over it",
       {kFullDown, kFullDown, kAwayDown, kFullDown, kFull, kFullDown, kFull}, {1, 2, 2, 3, 0, 1, 0}, {2, 7}},
      {"pressed away, dragged over it", {kAwayDown, kFullDown, kFullDown}, {0, 1, 2}, {3}},
      {"hovering alone toggles nothing", {kFull, kFull, kFull}, {0, 0, 0}, {}},
  };
  for (const auto& row : rows) {
    EditorState s = Fresh();
    std::vector<int> hold, toggles;
    for (size_t k = 0; k < row.samples.size(); ++k) {
      const Flag before = s.fullLayout;
      s.plateX = 0.0f;  // a toggle sets it to -50
      Pass(s, FullButton, row.samples[k]);
      hold.push_back(s.holdFull);
      const bool toggled = s.fullLayout != before;
      if (toggled) toggles.push_back(static_cast<int>(k + 1));
      EXPECT_EQ(s.plateX, toggled ? -50.0f : 0.0f) << row.name << ", pass " << k + 1;
    }
    EXPECT_EQ(hold, row.hold) << row.name;
    EXPECT_EQ(toggles, row.toggles) << row.name;
    EXPECT_EQ(s.fullLayout, row.toggles.size() % 2) << row.name;
    EXPECT_EQ(s.secondPlayer, 0) << row.name;
  }
}

TEST(PlayerButton, PressCounterPassByPass) {
  const Timeline rows[] = {
      {"one pressed pass toggles at once", {kPDown, kP}, {1, 0}, {1}},
      {"held press toggles once, in its first pass", {kPDown, kPDown, kPDown, kPDown}, {1, 2, 3, 4}, {1}},
      {"left held, back held: counts on; the next toggle needs an up pass over it",
       {kPDown, kAwayDown, kAwayDown, kPDown, kPDown, kP, kPDown}, {1, 1, 1, 2, 3, 0, 1}, {1, 7}},
      {"released away: the count stands, so the next press does not toggle",
       {kPDown, kAway, kPDown, kP, kPDown}, {1, 1, 2, 0, 1}, {1, 5}},
      {"pressed away, dragged over it: toggles on arrival", {kAwayDown, kPDown, kPDown}, {0, 1, 2}, {2}},
      {"hovering alone toggles nothing", {kP, kP}, {0, 0}, {}},
  };
  for (const auto& row : rows) {
    EditorState s = Fresh();
    std::vector<int> hold, toggles;
    for (size_t k = 0; k < row.samples.size(); ++k) {
      const Flag before = s.secondPlayer;
      s.plateX = -7.0f;
      Pass(s, PlayerButton, row.samples[k]);
      hold.push_back(s.holdPlayer);
      if (s.secondPlayer != before) toggles.push_back(static_cast<int>(k + 1));
      EXPECT_EQ(s.plateX, -7.0f) << row.name << ", pass " << k + 1 << ": the plate does not slide";
    }
    EXPECT_EQ(hold, row.hold) << row.name;
    EXPECT_EQ(toggles, row.toggles) << row.name;
    EXPECT_EQ(s.fullLayout, 0) << row.name;
  }
}

TEST(VariantButtons, BackingAndLabelAsDrawn) {
  const struct {
    const char* name;
    Step step;
    float grow;
    std::vector<double> backing;  // FillRoundRectSmooth's arguments
    std::vector<double> label;    // DrawTextLine's x, y, colour, font
    const char* text;
  } rows[] = {
      {"Full at rest", FullButton, 0.0f, {280, 10, 320, 75, 5, 5, 4, 0x323232, 1, 1}, {284, 35, 0xFAFAFA, 7}, "Full"},
      {"Full grown", FullButton, 2.5f, {277.5, 7.5, 322.5, 77.5, 5, 5, 4, 0x323232, 1, 1}, {284, 35, 0xFAFAFA, 7},
       "Full"},
      {"P at rest", PlayerButton, 0.0f, {550, 50, 586, 75, 2, 2, 4, 0x323232, 1, 1}, {563, 55, 0xFAFAFA, 8}, "P"},
      {"P grown", PlayerButton, 2.5f, {547.5, 47.5, 588.5, 77.5, 2, 2, 4, 0x323232, 1, 1}, {563, 55, 0xFAFAFA, 8},
       "P"},
  };
  for (const auto& row : rows) {
    EditorState s = Fresh();
    s.fullGrow = row.grow;
    s.playerGrow = row.grow;
    const auto calls = Pass(s, row.step, kAway);
    ASSERT_EQ(calls.size(), 4u) << row.name;
    EXPECT_EQ(calls[0].op, "PackColour") << row.name;
    EXPECT_EQ(calls[0].args, (std::vector<double>{50, 50, 50})) << row.name;
    EXPECT_EQ(calls[1].op, "FillRoundRectSmooth") << row.name;
    EXPECT_EQ(calls[1].args, row.backing) << row.name;
    EXPECT_EQ(calls[2].op, "PackColour") << row.name;
    EXPECT_EQ(calls[2].args, (std::vector<double>{250, 250, 250})) << row.name;
    EXPECT_EQ(calls[3].op, "DrawTextLine") << row.name;
    EXPECT_EQ(calls[3].args, row.label) << row.name;
    EXPECT_EQ(calls[3].text, row.text) << row.name;
  }
}

TEST(VariantButtons, HitAreasAreTheInteriorsAtRest) {
  const struct {
    const char* name;
    Step step;
    Sample at;
    float grow;  // the backing's growth before the pass
    bool over;
  } rows[] = {
      {"Full left edge", FullButton, {280, 42, 1}, 0.0f, false},
      {"Full right edge", FullButton, {320, 42, 1}, 0.0f, false},
      {"Full top edge", FullButton, {300, 10, 1}, 0.0f, false},
      {"Full bottom edge", FullButton, {300, 75, 1}, 0.0f, false},
      {"Full inner top left", FullButton, {281, 11, 1}, 0.0f, true},
      {"Full inner bottom right", FullButton, {319, 74, 1}, 0.0f, true},
      {"Full grown margin", FullButton, {278, 42, 1}, 3.0f, false},
      {"Full grown margin below", FullButton, {300, 77, 1}, 3.0f, false},
      {"P left edge", PlayerButton, {550, 62, 1}, 0.0f, false},
      {"P right edge", PlayerButton, {586, 62, 1}, 0.0f, false},
      {"P top edge", PlayerButton, {568, 50, 1}, 0.0f, false},
      {"P bottom edge", PlayerButton, {568, 75, 1}, 0.0f, false},
      {"P inner top left", PlayerButton, {551, 51, 1}, 0.0f, true},
      {"P inner bottom right", PlayerButton, {585, 74, 1}, 0.0f, true},
      {"P grown margin", PlayerButton, {588, 62, 1}, 3.0f, false},
      {"P grown margin above", PlayerButton, {568, 48, 1}, 3.0f, false},
  };
  for (const auto& row : rows) {
    EditorState s = Fresh();
    s.fullGrow = row.grow;
    s.playerGrow = row.grow;
    Pass(s, row.step, row.at);
    const int hold = row.step == FullButton ? s.holdFull : s.holdPlayer;
    const float grow = row.step == FullButton ? s.fullGrow : s.playerGrow;
    EXPECT_EQ(hold, row.over ? 1 : 0) << row.name;
    EXPECT_EQ(grow > row.grow, row.over) << row.name << ": grows only while over it";
  }
}

TEST(VariantButtons, GrowthEasesByATenth) {
  const struct {
    const char* name;
    Step step;
    Sample over;
  } buttons[] = {{"Full", FullButton, kFull}, {"P", PlayerButton, kP}};
  for (const auto& b : buttons) {
    EditorState s = Fresh();
    float& grow = b.step == FullButton ? s.fullGrow : s.playerGrow;
    const float drawn[] = {0.0f, 0.3f, 0.57f, 0.813f};
    for (int k = 0; k < 4; ++k) {
      const float g = grow;
      const auto calls = Pass(s, b.step, b.over);
      const float x2 = b.step == FullButton ? 320.0f : 586.0f;
      EXPECT_FLOAT_EQ(g, drawn[k]) << b.name << ", pass " << k + 1;
      EXPECT_EQ(calls[1].args[2], double(x2 + g)) << b.name << ", pass " << k + 1 << ": the backing as drawn";
    }
    for (int k = 0; k < 300; ++k) Pass(s, b.step, b.over);
    EXPECT_EQ(grow, 2.999999f) << b.name;
    Pass(s, b.step, kAway);
    EXPECT_FLOAT_EQ(grow, 2.6999991f) << b.name << ": shrinks once the pointer has left";
    for (int k = 0; k < 2000; ++k) Pass(s, b.step, kAway);
    EXPECT_LT(grow, 1e-30f) << b.name;
  }
}

// ---- through the real editor: what a toggle shows from the next pass on ----

// The plate layers' pictures of one pass: the DrawImageAt calls up to the design buttons (the plate,
// the badge base and, in the Full layout, the number image), as x, y, handle.
std::vector<std::vector<double>> Layers(const std::vector<RecordedCall>& body) {
  std::vector<std::vector<double>> out;
  for (const RecordedCall& c : body) {
    if (c.op == "FillRoundRectSmooth") break;  // the first design button
    if (c.op == "DrawImageAt") out.push_back({c.args[0], c.args[1], c.args[2]});
  }
  return out;
}

// The design buttons' five pictures of one pass.
std::vector<double> ButtonPictures(const std::vector<RecordedCall>& body) {
  std::vector<double> out;
  bool buttons = false;
  for (const RecordedCall& c : body) {
    buttons |= c.op == "FillRoundRectSmooth";
    if (buttons && c.op == "DrawImageCentredScaled" && out.size() < 5) out.push_back(c.args[4]);
  }
  return out;
}

TEST(VariantButtons, FullClickSlidesThePlateInAgainInTheFullLayout) {
  // Sample k (from 1) is seen by pass k + 1: pressed sample 50 is seen by pass 51, which counts; pass
  // 52 finds the counter at 1 and toggles; pass 53 draws the Full plate and the first player's number
  // from -50.
  std::vector<Sample> samples(49, kAway);
  samples.push_back(kFullDown);
  samples.push_back(kFull);
  samples.push_back(kAway);
  samples.push_back(kAway);
  const EditorRun run(Script(samples));
  const EditorState& st = run.state;
  ASSERT_EQ(run.passes.size(), 53u);
  const double base = st.badgeBaseImage;
  EXPECT_EQ(Layers(run.passes[51])[0], (std::vector<double>{0, 10, double(st.plateImages[0])}));
  EXPECT_EQ(Layers(run.passes[51]).size(), 2u) << "no number image in the normal layout";
  const auto full = Layers(run.passes[52]);
  ASSERT_EQ(full.size(), 3u);
  EXPECT_EQ(full[0], (std::vector<double>{-50, 10, double(st.fullPlateImages[0])}));
  EXPECT_EQ(full[1][2], base);
  EXPECT_EQ(full[2], (std::vector<double>{-50, 10, double(st.numberImages[0])}));
  EXPECT_EQ(st.fullLayout, 1);
  EXPECT_EQ(st.holdFull, 0);
}

TEST(VariantButtons, PressOnPShowsTheSecondPlayersDesignFiveNextPass) {
  // Design 5 is selected by pressed samples 2 and 3 (pass 4). P is pressed in sample 50, seen and
  // toggled in pass 51; pass 52 draws the second player's plate and button picture, with no slide.
  // Full, clicked in sample 60, toggles in pass 62; pass 63 draws the second player's Full plate and
  // number.
  std::vector<Sample> samples{kAway, {600, 115, 1}, {600, 115, 1}, {600, 115, 0}};
  samples.resize(49, kAway);
  samples.push_back(kPDown);
  samples.push_back(kP);
  samples.resize(59, kAway);
  samples.push_back(kFullDown);
  samples.push_back(kFull);
  samples.resize(63, kAway);
  const EditorRun run(Script(samples));
  const EditorState& st = run.state;
  const auto& passes = run.passes;
  ASSERT_EQ(passes.size(), 63u);
  ASSERT_EQ(st.designIndex, 4);

  const auto before = Layers(passes[50]);
  const auto after = Layers(passes[51]);
  EXPECT_EQ(before[0][2], st.plateImages[4]) << "pass 51 drew the first player's plate";
  EXPECT_EQ(after[0][2], st.plateTwoPImage) << "pass 52 draws the second player's";
  EXPECT_GE(after[0][0], before[0][0]) << "no slide: the plate eases on toward 0";
  EXPECT_GT(after[0][0], -10);
  const double one = st.designButtonImages[0], two = st.designButtonImages[1], three = st.designButtonImages[2],
               four = st.designButtonImages[3];
  EXPECT_EQ(ButtonPictures(passes[50]), (std::vector<double>{one, two, three, four, double(st.designButtonImages[4])}));
  EXPECT_EQ(ButtonPictures(passes[51]), (std::vector<double>{one, two, three, four, double(st.designButtonTwoPImage)}));
  EXPECT_NE(st.plateTwoPImage, -1) << "the sample set has the second player's pictures";
  EXPECT_NE(st.designButtonTwoPImage, -1);

  const auto full = Layers(passes[62]);
  ASSERT_EQ(full.size(), 3u);
  EXPECT_EQ(full[0], (std::vector<double>{-50, 10, double(st.fullPlateTwoPImage)}));
  EXPECT_EQ(full[2], (std::vector<double>{-50, 9, double(st.numberImages[1])}));
  EXPECT_EQ(st.secondPlayer, 1);
  EXPECT_EQ(st.fullLayout, 1);
}

}  // namespace
