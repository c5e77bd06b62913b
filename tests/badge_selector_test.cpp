// The badge selector: the shared press counter pass by pass, the bounds of the badge index, the preview's
// slide, the hit areas against the drawn edges, the backings' growth and the exact kit calls of a pass.
// Most cases run the step alone on a state set by hand; one scripted run goes through the real editor to
// show when a press is seen and which badge the plate and the preview draw around an arrow's action.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/badge_selector.h"
#include "editor/editor.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "support/fixtures.h"

namespace {

constexpr Sample kLeft{610, 25, 0}, kLeftDown{610, 25, 1};
constexpr Sample kRight{726, 25, 0}, kRightDown{726, 25, 1};
constexpr Sample kSwitch{668, 62, 0}, kSwitchDown{668, 62, 1};
constexpr Sample kAway{660, 85, 0}, kAwayDown{660, 85, 1};  // between the switch and Save: no control

// What one pass of the step did: '<' badgeIndex went down, '>' it went up, 'o' badgeShown flipped,
// '.' nothing.
char ActionOf(int indexBefore, Flag shownBefore, const EditorState& s) {
  if (s.badgeIndex < indexBefore) return '<';
  if (s.badgeIndex > indexBefore) return '>';
  if (s.badgeShown != shownBefore) return 'o';
  return '.';
}

// The step alone on a state with made-up badge handles (1000 + slot), after the headless kit started.
class Selector : public RunningKit {
 protected:
  void SetUp() override {
    RunningKit::SetUp();
    for (int i = 0; i < kBadgeSlots; ++i) s.badgeImages[i] = 1000 + i;
    s.badgeCount = 30;
    s.smallLabelFont = 7;
    InitEditorState(s);
  }
  // One pass of the step seeing the sample m; the plate layers' choice of badge is mimicked. Gives the
  // kit calls of the step and what it did.
  char Pass(const Sample& m, std::vector<RecordedCall>* calls = nullptr) {
    s.shownBadgeImage = 1000 + s.badgeIndex;
    const int index = s.badgeIndex;
    const Flag shown = s.badgeShown;
    const std::vector<RecordedCall> made = StepOnSample(s, BadgeSelector, m);
    if (calls) *calls = made;
    return ActionOf(index, shown, s);
  }
  // The preview's left edge as the pass drew it.
  int PreviewX(const Sample& m) {
    std::vector<RecordedCall> calls;
    Pass(m, &calls);
    const auto images = NamedIn(calls, "DrawImageAt");
    return images.size() == 1 ? static_cast<int>(images[0].args[0]) : -9999;
  }
  EditorState s{};
};

TEST_F(Selector, SharedPressCounterPassByPass) {
  const struct {
    const char* name;
    std::vector<Sample> samples;
    std::vector<int> counter;  // holdSelector after each pass
    std::string actions;       // one character per pass, as ActionOf
  } rows[] = {
      {"a press seen in one pass acts", {kLeftDown, kLeft, kLeft}, {1, 0, 0}, "<.."},
      {"a held press acts once, no repeat", {kRightDown, kRightDown, kRightDown, kRightDown, kRight}, {1, 2, 3, 4, 0},
       ">...."},
      {"a press moved onto the other controls does nothing there",
       {kLeftDown, kRightDown, kSwitchDown, kSwitch, kRightDown}, {1, 2, 3, 0, 1}, "<...>"},
      {"released away: the count stands, the next press needs a pass up over a control first",
       {kSwitchDown, kAway, kSwitchDown, kSwitch, kSwitchDown}, {1, 1, 2, 0, 1}, "o...o"},
      {"back over the control with the button still held does nothing",
       {kLeftDown, kAwayDown, kLeftDown, kLeftDown, kLeft}, {1, 1, 2, 3, 0}, "<...."},
      {"a press dragged in while the count is at 0 acts", {kAwayDown, kAwayDown, kLeftDown}, {0, 0, 1}, "..<"},
      {"hovering acts on nothing", {kLeft, kRight, kSwitch, kAway}, {0, 0, 0, 0}, "...."},
      {"two clicks, two steps", {kRightDown, kRight, kRightDown, kRight}, {1, 0, 1, 0}, ">.>."},
      {"the switch flips once per press", {kSwitchDown, kSwitchDown, kSwitch, kSwitchDown, kSwitch}, {1, 2, 0, 1, 0},
       "o..o."},
  };
  for (const auto& row : rows) {
    InitEditorState(s);
    std::vector<int> counter;
    std::string actions;
    for (const Sample& m : row.samples) {
      actions += Pass(m);
      counter.push_back(s.holdSelector);
    }
    EXPECT_EQ(counter, row.counter) << row.name;
    EXPECT_EQ(actions, row.actions) << row.name;
  }
}

TEST_F(Selector, SwitchLeavesTheBadgeSlideAlone) {
  s.badgeX = -41.5f;
  EXPECT_EQ(Pass(kSwitchDown), 'o');
  EXPECT_EQ(s.badgeShown, 1);
  EXPECT_EQ(s.badgeX, -41.5f);
  EXPECT_EQ(s.badgeIndex, 22);
  EXPECT_EQ(s.previewSlide, 0.0f);
}

// Clicks (a pressed pass, then a released one, both over the control) from a given start: how far the
// index goes, which clicks act, and what an acting click sets.
TEST_F(Selector, ArrowsStayWithinTheBadgesAndTheTable) {
  const struct {
    const char* name;
    int count, start;
    Flag full;
    char control;
    int clicks;
    int wantIndex, wantActs;  // the first wantActs clicks act, the rest do nothing
  } rows[] = {
      {"no badges: > never acts", -1, 22, 0, '>', 5, 22, 0},
      {"no badges: < still steps down to slot 0", -1, 22, 0, '<', 25, 0, 22},
      {"23 badges: > does nothing at the last badge", 23, 22, 0, '>', 3, 22, 0},
      {"23 badges: > climbs to the last badge", 23, 10, 0, '>', 15, 22, 12},
      {"fewer than 23 badges: > does nothing above the last badge", 12, 22, 0, '>', 3, 22, 0},
      {"30 badges, Full layout: > up to badge 30", 30, 22, 1, '>', 10, 29, 7},
      {"150 badges: > stops at the last slot", 150, 22, 0, '>', 90, 99, 77},
      {"100 badges: > stops at the last slot", 100, 97, 0, '>', 4, 99, 2},
      {"< does nothing at slot 0", 30, 0, 1, '<', 2, 0, 0},
      {"< in the Full layout", 30, 22, 1, '<', 1, 21, 1},
  };
  for (const auto& row : rows) {
    InitEditorState(s);
    s.badgeCount = row.count;
    s.badgeIndex = row.start;
    s.fullLayout = row.full;
    const bool left = row.control == '<';
    const Sample down = left ? kLeftDown : kRightDown, up = left ? kLeft : kRight;
    const float startX = row.full ? -30.0f : -80.0f;
    for (int click = 1; click <= row.clicks; ++click) {
      const std::string at = std::string(row.name) + ", click " + std::to_string(click);
      const int before = s.badgeIndex;
      s.badgeX = -5.0f;  // a marker: only an acting click moves it
      s.previewSlide = 0.0f;
      const char action = Pass(down);
      EXPECT_EQ(s.holdSelector, 1) << at << ": the counter rises whether or not the arrow acts";
      if (click <= row.wantActs) {
        EXPECT_EQ(action, row.control) << at;
        EXPECT_EQ(s.badgeIndex, before + (left ? -1 : 1)) << at;
        EXPECT_EQ(s.badgeX, startX) << at;
        EXPECT_EQ(s.previewSlide, left ? 10.0f : -10.0f) << at;
      } else {
        EXPECT_EQ(action, '.') << at;
        EXPECT_EQ(s.badgeX, -5.0f) << at << ": no slide starts";
        EXPECT_EQ(s.previewSlide, 0.0f) << at;
      }
      ASSERT_GE(s.badgeIndex, 0) << at;
      ASSERT_LT(s.badgeIndex, kBadgeSlots) << at;
      Pass(up);
    }
    EXPECT_EQ(s.badgeIndex, row.wantIndex) << row.name;
  }
}

TEST_F(Selector, PreviewSlidesBackAfterAnArrow) {
  struct Edge {
    int pass, x;  // pass 1 is the first after the acting one
  };
  const struct {
    const char* name;
    Sample press;
    std::vector<Edge> edges;
  } rows[] = {
      {"<: from the right",
       kLeftDown,
       {{1, 630}, {2, 629}, {3, 628}, {4, 627}, {5, 626}, {6, 625}, {7, 625}, {8, 624}, {22, 621}, {23, 620},
        {200, 620}}},
      {">: from the left, 620 only once the slide falls below the float's resolution there",
       kRightDown,
       {{1, 610}, {2, 611}, {3, 611}, {4, 612}, {5, 613}, {6, 614}, {7, 614}, {8, 615}, {22, 618}, {23, 619},
        {121, 619}, {122, 620}, {200, 620}}},
  };
  for (const auto& row : rows) {
    InitEditorState(s);
    ASSERT_EQ(PreviewX(row.press), 620) << row.name << ": the acting pass draws at rest";
    int pass = 0;
    for (const Edge& e : row.edges) {
      int x = 0;
      while (pass < e.pass) {
        x = PreviewX(kAway);
        ++pass;
      }
      EXPECT_EQ(x, e.x) << row.name << ", pass " << e.pass;
    }
  }
}

// One pressed pass at a point, with every backing grown nearly in full so the margins it adds are drawn:
// which control the point is over.
TEST_F(Selector, HitAreasAreTheInteriorsAtRest) {
  const struct {
    int x, y;
    char want;  // the action of a press there
  } rows[] = {
      {610, 25, '<'}, {601, 6, '<'},  {619, 44, '<'}, {600, 25, '.'}, {620, 25, '.'}, {610, 5, '.'},
      {610, 45, '.'}, {598, 25, '.'}, {610, 3, '.'},  {726, 25, '>'}, {717, 6, '>'},  {735, 44, '>'},
      {716, 25, '.'}, {736, 25, '.'}, {726, 5, '.'},  {726, 45, '.'}, {738, 25, '.'}, {668, 62, 'o'},
      {601, 51, 'o'}, {735, 74, 'o'}, {600, 62, '.'}, {736, 62, '.'}, {668, 50, '.'}, {668, 75, '.'},
      {668, 77, '.'}, {610, 47, '.'}, {-5, 25, '.'},  {745, 25, '.'}, {668, -1, '.'}, {0, 0, '.'},
  };
  for (const auto& row : rows) {
    InitEditorState(s);
    s.prevGrow = s.nextGrow = s.onOffGrow = 2.9f;
    const char got = Pass({row.x, row.y, 1});
    EXPECT_EQ(got, row.want) << "at " << row.x << "," << row.y;
    EXPECT_EQ(s.holdSelector, row.want == '.' ? 0 : 1) << "at " << row.x << "," << row.y;
  }
}

TEST_F(Selector, BackingsGrowWhileHovered) {
  const struct {
    const char* name;
    Sample over;
    float EditorState::*grow;
  } rows[] = {
      {"<", kLeft, &EditorState::prevGrow},
      {">", kRight, &EditorState::nextGrow},
      {"O N / O F F", kSwitch, &EditorState::onOffGrow},
  };
  float EditorState::*const all[] = {&EditorState::prevGrow, &EditorState::nextGrow, &EditorState::onOffGrow};
  for (const auto& row : rows) {
    InitEditorState(s);
    const float want[] = {0.3f, 0.570000052f, 0.813000023f};
    for (float w : want) {
      Pass(row.over);
      EXPECT_EQ(s.*row.grow, w) << row.name;
      for (auto other : all) {
        if (other != row.grow) {
          EXPECT_EQ(s.*other, 0.0f) << row.name;
        }
      }
    }
    // The next pass draws the backing grown by what this one left.
    std::vector<RecordedCall> calls;
    Pass(row.over, &calls);
    const auto backings = NamedIn(calls, "FillRoundRectSmooth");
    ASSERT_EQ(backings.size(), 3u);
    const int which = row.grow == &EditorState::prevGrow ? 0 : row.grow == &EditorState::nextGrow ? 1 : 2;
    const float g = 0.813000023f;
    EXPECT_EQ(backings[which].args[0], (which == 1 ? 716.0f : 600.0f) - g) << row.name;
    EXPECT_EQ(backings[which].args[3], (which == 2 ? 75.0f : 45.0f) + g) << row.name;

    for (int i = 0; i < 400; ++i) Pass(row.over);
    EXPECT_EQ(s.*row.grow, 2.99999905f) << row.name << ": rests just short of 3";
    Pass(kAway);
    EXPECT_EQ(s.*row.grow, 2.99999905f + (0.0f - 2.99999905f) / 10.0f) << row.name << ": shrinks once left";
  }
}

TEST_F(Selector, KitCallsOfOnePass) {
  const unsigned grey = PackColour(50, 50, 50), white = PackColour(250, 250, 250);
  struct Call {
    std::string op;
    std::vector<double> args;
    std::string text;
  };
  const auto expected = [&](float pg, float ng, float og, int previewX, double image) {
    const std::vector<Call> calls = {
        {"PackColour", {50, 50, 50}, ""},
        {"FillRoundRectSmooth", {600.0f - pg, 5.0f - pg, 620.0f + pg, 45.0f + pg, 2, 2, 4, double(grey), 1, 1}, ""},
        {"PackColour", {50, 50, 50}, ""},
        {"FillRoundRectSmooth", {716.0f - ng, 5.0f - ng, 736.0f + ng, 45.0f + ng, 2, 2, 4, double(grey), 1, 1}, ""},
        {"PackColour", {50, 50, 50}, ""},
        {"FillRoundRectSmooth", {600.0f - og, 50.0f - og, 736.0f + og, 75.0f + og, 2, 2, 4, double(grey), 1, 1}, ""},
        {"PackColour", {250, 250, 250}, ""},
        {"DrawTextLine", {620, 55, double(white), 7}, "O N / O F F"},
        {"PackColour", {250, 250, 250}, ""},
        {"FillTriangleSmooth", {615, 18, 615, 32, 604, 25, double(white), 1, 1}, ""},
        {"PackColour", {250, 250, 250}, ""},
        {"FillTriangleSmooth", {721, 18, 721, 32, 731, 25, double(white), 1, 1}, ""},
        {"DrawImageAt", {double(previewX), 5, image, 1}, ""},
    };
    return calls;
  };
  const struct {
    const char* name;
    float prevGrow, nextGrow, onOffGrow, previewSlide;
    int index;
    int previewX;
  } rows[] = {
      {"at rest", 0.0f, 0.0f, 0.0f, 0.0f, 22, 620},
      {"grown and sliding in from the left", 1.5f, 0.25f, 2.75f, -9.5f, 3, 610},
      {"sliding in from the right", 0.0f, 0.0f, 0.0f, 0.999f, 0, 620},
  };
  for (const auto& row : rows) {
    InitEditorState(s);
    s.prevGrow = row.prevGrow;
    s.nextGrow = row.nextGrow;
    s.onOffGrow = row.onOffGrow;
    s.previewSlide = row.previewSlide;
    s.badgeIndex = row.index;
    std::vector<RecordedCall> calls;
    Pass(kAway, &calls);
    const auto want = expected(row.prevGrow, row.nextGrow, row.onOffGrow, row.previewX, 1000 + row.index);
    ASSERT_EQ(calls.size(), want.size()) << row.name;
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(calls[i].op, want[i].op) << row.name << ", call " << i;
      EXPECT_EQ(calls[i].args, want[i].args) << row.name << ", call " << i << " " << want[i].op;
      EXPECT_EQ(calls[i].text, want[i].text) << row.name << ", call " << i;
    }
  }
}

// ---- through the real editor, with the sample picture set (30 badges) ----

// The selector's preview in one pass: the picture drawn after its label.
RecordedCall PreviewIn(const std::vector<RecordedCall>& body) {
  bool afterLabel = false;
  for (const RecordedCall& c : body) {
    if (c.op == "DrawTextLine" && c.text == "O N / O F F") afterLabel = true;
    if (afterLabel && c.op == "DrawImageAt") return c;
  }
  return {};
}

TEST(SelectorInTheEditor, ArrowThenSwitchAsTheLoopRunsThem) {
  // Sample k is taken at the end of pass k and seen by pass k + 1: "<" acts in pass 5, the switch in 7.
  const EditorRun run(Script({kAway, kAway, kAway, kLeftDown, kLeft, kSwitchDown, kSwitchDown, kSwitch, kAway}));
  ASSERT_EQ(run.result, 0);
  const EditorState& st = run.state;
  ASSERT_EQ(st.badgeCount, 30);
  ASSERT_EQ(run.passes.size(), 9u);
  const auto plateBadge = [&](int pass) { return NamedIn(run.passes[pass - 1], "DrawImageCentredScaled").at(0); };
  const auto baseX = [&](int pass) { return NamedIn(run.passes[pass - 1], "DrawImageAt").at(1).args[0]; };

  const struct {
    int pass;
    int slot;       // the badge the plate and the preview draw
    int previewX;
  } rows[] = {
      {1, 22, 620}, {4, 22, 620},
      {5, 22, 620},  // the acting pass still shows the badge selected before it
      {6, 21, 630}, {7, 21, 629}, {9, 21, 627},
  };
  for (const auto& row : rows) {
    const RecordedCall preview = PreviewIn(run.passes[row.pass - 1]);
    ASSERT_EQ(preview.op, "DrawImageAt") << "pass " << row.pass;
    EXPECT_EQ(preview.args, (std::vector<double>{double(row.previewX), 5, double(st.badgeImages[row.slot]), 1}))
        << "pass " << row.pass;
    EXPECT_EQ(plateBadge(row.pass).args[4], st.badgeImages[row.slot]) << "pass " << row.pass;
  }
  EXPECT_NE(st.badgeImages[21], -1);
  EXPECT_NE(st.badgeImages[22], -1);
  // Pass 6 draws the new badge from where the arrow put it: the plate at -59, the base at (-59.049 - 50) - 80.
  EXPECT_EQ(baseX(6), -189);
  // The switch in pass 7 turns the hidden badge round: pass 8 draws it at -80, pass 9 a tenth of the way in.
  EXPECT_EQ(baseX(8), -177);
  EXPECT_EQ(baseX(9), -165);

  EXPECT_EQ(st.badgeIndex, 21);
  EXPECT_EQ(st.badgeShown, 1) << "held over the switch for two passes, flipped once";
  EXPECT_EQ(st.holdSelector, 0);
}

}  // namespace
