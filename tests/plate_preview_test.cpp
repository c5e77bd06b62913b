// The plate layers: which pictures are drawn where, pass by pass, as the plate and the badge slide.
// The positions come out of single-precision easing and a cut toward zero; the resting values just
// short of the targets (-129 and -44 for a hidden badge, not -130 and -45) are the proof of both.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/plate_preview.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "support/fixtures.h"

namespace {

// The x of each layer as one pass drew it.
struct Drawn {
  int plate = INT_MIN, base = INT_MIN, centre = INT_MIN;
};

// The calls of the plate layers within a pass's body: everything before the first control's backing
// (the background box comes before them, the design buttons after).
std::vector<RecordedCall> PlateCalls(const std::vector<RecordedCall>& body) {
  std::vector<RecordedCall> calls;
  for (const RecordedCall& c : body) {
    if (c.op == "FillRoundRectSmooth") break;
    calls.push_back(c);
  }
  return calls;
}

Drawn LayersOf(const std::vector<RecordedCall>& whole) {
  const std::vector<RecordedCall> body = PlateCalls(whole);
  Drawn d;
  const auto images = NamedIn(body, "DrawImageAt");
  const auto badges = NamedIn(body, "DrawImageCentredScaled");
  if (images.size() >= 2) {
    d.plate = static_cast<int>(images[0].args[0]);
    d.base = static_cast<int>(images[1].args[0]);
  }
  if (!badges.empty()) d.centre = static_cast<int>(badges[0].args[0]);
  return d;
}

TEST(PlateLayers, StartUpSlideAsTheRealLoopDrawsIt) {
  EditorRun run(std::vector<ScriptedPass>(45));
  ASSERT_EQ(run.result, 0);
  const EditorState& state = run.state;
  const auto& passes = run.passes;
  ASSERT_EQ(passes.size(), 45u);

  const struct {
    int pass;
    Drawn want;
  } rows[] = {
      {1, {-100, -150, -65}}, {2, {-90, -148, -63}}, {3, {-81, -146, -61}},
      {4, {-72, -144, -59}},  {44, {-1, INT_MIN, INT_MIN}}, {45, {0, INT_MIN, INT_MIN}},
  };
  for (const auto& row : rows) {
    const Drawn got = LayersOf(passes[row.pass - 1]);
    EXPECT_EQ(got.plate, row.want.plate) << "plate on pass " << row.pass;
    if (row.want.base != INT_MIN) {
      EXPECT_EQ(got.base, row.want.base) << "base on pass " << row.pass;
    }
    if (row.want.centre != INT_MIN) {
      EXPECT_EQ(got.centre, row.want.centre) << "centre on pass " << row.pass;
    }
  }

  // The first pass's layers in order, with the arguments the kit relies on.
  const auto first = PlateCalls(passes[0]);
  const auto images = NamedIn(first, "DrawImageAt");
  ASSERT_EQ(images.size(), 2u) << "plate and base only: no number image in the normal layout";
  EXPECT_EQ(images[0].args, (std::vector<double>{-100, 10, double(state.plateImages[0]), 1}));
  EXPECT_EQ(images[1].args, (std::vector<double>{-150, 10, double(state.badgeBaseImage), 1}));
  const auto badge = NamedIn(first, "DrawImageCentredScaled");
  ASSERT_EQ(badge.size(), 1u);
  EXPECT_EQ(badge[0].args, (std::vector<double>{-65, 55, 0.7, 0.0, double(state.badgeImages[22]), 1, 0}));
  EXPECT_NE(state.badgeImages[22], -1) << "the sample set has badge 23";
  EXPECT_EQ(state.shownBadgeImage, state.badgeImages[22]);
}

// The step alone, on a state whose pictures are distinct made-up handles, so the trace tells which
// picture each call drew. The kit is not running: the draws only report themselves.
class Step : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessReset();
    for (int i = 0; i < 5; ++i) {
      s.plateImages[i] = 100 + i;
      s.fullPlateImages[i] = 200 + i;
    }
    s.plateTwoPImage = 150;
    s.fullPlateTwoPImage = 250;
    s.badgeBaseImage = 300;
    s.numberImages[0] = 400;
    s.numberImages[1] = 401;
    for (int i = 0; i < kBadgeSlots; ++i) s.badgeImages[i] = 1000 + i;
    InitEditorState(s);
  }
  // Runs the step n times; the layers the last run drew.
  Drawn Run(int n) {
    Drawn d;
    for (int i = 0; i < n; ++i) {
      TraceRecorder trace;
      DrawPlateLayers(s);
      d = LayersOf(trace.calls);
    }
    return d;
  }
  EditorState s{};
};

TEST_F(Step, PictureChoiceAndNumberImage) {
  const struct {
    Flag full, twoP;
    int design;
    double plate;
    std::vector<double> number;  // x, y, handle of the number image; empty when none
  } rows[] = {
      {0, 0, 0, 100, {}},          {0, 0, 4, 104, {}},           {0, 1, 3, 103, {}},
      {0, 1, 4, 150, {}},          {1, 0, 2, 202, {0, 10, 400}}, {1, 1, 3, 203, {0, 9, 401}},
      {1, 1, 4, 250, {0, 9, 401}}, {1, 0, 4, 204, {0, 10, 400}},
  };
  for (const auto& row : rows) {
    s.fullLayout = row.full;
    s.secondPlayer = row.twoP;
    s.designIndex = row.design;
    s.plateX = 0.0f;
    TraceRecorder trace;
    DrawPlateLayers(s);
    const auto images = NamedIn(trace.calls, "DrawImageAt");
    const std::string name = "full " + std::to_string(row.full) + ", 2P " + std::to_string(row.twoP) +
                             ", design " + std::to_string(row.design + 1);
    ASSERT_EQ(images.size(), row.number.empty() ? 2u : 3u) << name;
    EXPECT_EQ(images[0].args[2], row.plate) << name;
    EXPECT_EQ(images[1].args[2], 300) << name << ": the base";
    if (!row.number.empty()) {
      EXPECT_EQ((std::vector<double>(images[2].args.begin(), images[2].args.begin() + 3)), row.number) << name;
    }
    // Draw order: plate, base, badge, number.
    std::vector<std::string> order;
    for (const auto& c : trace.calls)
      if (c.op == "DrawImageAt" || c.op == "DrawImageCentredScaled") order.push_back(c.op);
    EXPECT_EQ(order[2], "DrawImageCentredScaled") << name;
  }
}

TEST_F(Step, BadgeSlideTimelines) {
  struct Check {
    int pass, base, centre;  // INT_MIN: not checked
  };
  const struct {
    const char* name;
    Flag full, shown;
    bool fromHiddenRest;  // else badgeX starts at startX
    float startX;
    std::vector<Check> checks;
  } rows[] = {
      {"normal, hidden from the start: rests one short", 0, 0, false, 0.0f, {{1, -50, 35}, {400, -129, -44}}},
      {"Full, hidden from the start: rests one short", 1, 0, false, 0.0f, {{1, 10, 95}, {400, -129, -44}}},
      {"normal, set to exactly -80 by a badge change: stays", 0, 0, false, -80.0f, {{1, -130, -45}, {50, -130, -45}}},
      {"normal, switched on after the hidden rest",
       0, 1, true, 0.0f,
       {{1, -129, -44}, {2, -121, INT_MIN}, {3, -114, INT_MIN}, {4, -108, INT_MIN}, {5, -102, INT_MIN},
        {6, -97, INT_MIN}, {42, -51, INT_MIN}, {43, -50, 34}, {167, INT_MIN, 34}, {168, INT_MIN, 35}}},
      {"Full, switched on after the hidden rest",
       1, 1, true, 0.0f,
       {{1, -129, -44}, {2, -115, INT_MIN}, {3, -103, INT_MIN}, {4, -92, INT_MIN}, {5, -81, INT_MIN},
        {6, -72, INT_MIN}, {47, 8, INT_MIN}, {48, 9, INT_MIN}, {166, INT_MIN, 94}, {167, INT_MIN, 95},
        {186, 9, INT_MIN}, {187, 10, INT_MIN}}},
      {"Full, hidden, set to -30 by a badge change", 1, 0, false, -30.0f,
       {{1, -20, 65}, {2, -31, INT_MIN}, {3, -40, INT_MIN}, {4, -49, INT_MIN}}},
  };
  for (const auto& row : rows) {
    s.fullLayout = row.full;
    s.plateX = 0.0f;
    if (row.fromHiddenRest) {
      s.badgeShown = 0;
      s.badgeX = 0.0f;
      Run(400);
    } else {
      s.badgeX = row.startX;
    }
    s.badgeShown = row.shown;
    int done = 0;
    for (const Check& check : row.checks) {
      const Drawn d = Run(check.pass - done);
      done = check.pass;
      if (check.base != INT_MIN) {
        EXPECT_EQ(d.base, check.base) << row.name << ", pass " << check.pass;
      }
      if (check.centre != INT_MIN) {
        EXPECT_EQ(d.centre, check.centre) << row.name << ", pass " << check.pass;
      }
    }
    EXPECT_GE(s.badgeX, -140.0f) << row.name;
    EXPECT_LE(s.badgeX, 0.0f) << row.name;
  }
}

TEST_F(Step, SlideAfterADesignOrFullSwitch) {
  s.plateX = -50.0f;  // as a design button or the Full switch sets it
  const int want[] = {-50, -45, -40, -36, -32, -29};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Run(1).plate, want[i]) << "pass " << i + 1;
  for (int pass = 7; pass <= 38; ++pass) ASSERT_LT(Run(1).plate, 0) << "pass " << pass;
  EXPECT_EQ(Run(1).plate, 0) << "pass 39";
}

TEST_F(Step, BadgeSlotsWithoutAPictureDrawNothing) {
  s.badgeImages[22] = -1;  // fewer than 23 badges found
  TraceRecorder trace;
  DrawPlateLayers(s);
  EXPECT_EQ(s.shownBadgeImage, -1);
  const auto badge = NamedIn(trace.calls, "DrawImageCentredScaled");
  ASSERT_EQ(badge.size(), 1u);
  EXPECT_EQ(badge[0].args[4], -1);
}

}  // namespace
