// The two text lines: textShift's easing and resting values, and the position and scale of each line in
// its short and long forms, normal and Full layouts, with nudges and the cut toward zero.
//
// The fixture fonts are IPA Gothic at 20 px, a fixed-pitch face: every ASCII character advances exactly
// 10 px, so a text of n letters measures 10n px and the layout's half width is known. The byte lengths
// are set apart from the text, as the entry boxes record them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/text_lines.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "support/fixtures.h"

namespace {

// Eases from `from` toward `target` until the value no longer moves: where textShift rests.
float RestOf(float from, float target) {
  float v = from;
  // Each step closes a tenth of the remaining gap. From 0 toward -5 that gives -0.5, then -0.95.
  // Once the step rounds away in float arithmetic, v stops changing. The test below shows this
  // happens by pass 138, so 1000 steps is well past the rest.
  for (int i = 0; i < 1000; ++i) v = v + (target - v) / 10.0f;
  return v;
}

// Runs each test with a freshly initialised state, the plate at x 0 and two 20 px fixed-pitch
// fonts, so every width in the tables is 10 px per letter.
class TextLines : public RunningKit {
 protected:
  void SetUp() override {
    RunningKit::SetUp();
    InitEditorState(s);
    s.plateX = 0.0f;
    s.nameFont = CreateFontToHandle("IPAGothic", 20, 10, 3, -1, 2, 0, -1);
    s.titleFont = CreateFontToHandle("IPAGothic", 20, 10, 2, -1, -1, 0, -1);
    // Every expected x below is derived from 10 px per letter, so a proportional fallback face
    // must stop the test here rather than fail every row.
    ASSERT_EQ(MeasureTextWidth(s.nameFont, "abc"), 30) << "the fixture needs a fixed-pitch face";
    ASSERT_EQ(MeasureTextWidth(s.titleFont, "abcdefghijkl"), 120);
  }
  // Only the width comes from the text. The byte length the code branches on is set separately, so
  // tables can pair any length with any width. snprintf keeps the copy within kLineBytes.
  void SetLine(char* line, int letters) {
    std::string text(static_cast<size_t>(letters), 'a');
    std::snprintf(line, kLineBytes, "%s", text.c_str());
  }
  EditorState s{};
};

TEST_F(TextLines, TextShiftEasesAndRestsShortOfItsTarget) {
  // From the start (badge hidden, normal layout) toward -5.
  const float firsts[] = {-0.5f, -0.95f, -1.355f, -1.7195f, -2.04755f};
  for (float want : firsts) {
    DrawTextLines(s);
    EXPECT_FLOAT_EQ(s.textShift, want);
  }
  std::vector<float> values(firsts, firsts + 5);  // values[k - 1] is the value after pass k
  while (values.size() < 300) {
    DrawTextLines(s);
    values.push_back(s.textShift);
  }
  // The rest is first reached at pass 138 and then holds, which pins both the rate and the float
  // rounding.
  EXPECT_NE(values[136], -4.999998f) << "pass 137";
  EXPECT_EQ(values[137], -4.999998f) << "pass 138";
  EXPECT_EQ(values[299], -4.999998f) << "pass 300";

  // Rising values rest just below their target and falling ones just above, so the rest depends on
  // direction as well as target.
  const struct {
    const char* name;
    float from, target, rest;
  } rests[] = {
      {"rising to 40", 0.0f, 40.0f, 39.999985f},   {"rising to 65", 0.0f, 65.0f, 64.99997f},
      {"rising to 10", 0.0f, 10.0f, 9.999996f},    {"falling to 40", 65.0f, 40.0f, 40.000015f},
      {"falling to 10", 40.0f, 10.0f, 10.000004f}, {"falling to -5", 40.0f, -5.0f, -4.999998f},
  };
  for (const auto& r : rests) EXPECT_EQ(RestOf(r.from, r.target), r.rest) << r.name;
}

// The badge shown with more than 10 bytes aims at 65, and shown with 10 or fewer at 40, in either
// layout. Hidden, the target is 10 in Full and -5 otherwise. Starting from 0, one pass lands at a
// tenth of the target.
TEST_F(TextLines, TargetFollowsBadgeLayoutAndNameLength) {
  const struct {
    Flag shown, full;
    int length;
    float target;
  } rows[] = {{1, 0, 11, 65}, {1, 1, 30, 65}, {1, 0, 10, 40}, {1, 1, 9, 40}, {1, 0, 0, 40},
              {0, 1, 20, 10}, {0, 1, 0, 10},  {0, 0, 20, -5}, {0, 0, 0, -5}};
  for (const auto& row : rows) {
    s.badgeShown = row.shown;
    s.fullLayout = row.full;
    s.lowerLength = row.length;
    s.textShift = 0.0f;
    DrawTextLines(s);
    EXPECT_EQ(s.textShift, row.target / 10.0f) << "shown " << int(row.shown) << ", full " << int(row.full)
                                               << ", length " << row.length;
  }
}

// The short-form rows fit x = 90 + plateX - width / 2 + textShift + nudge, cut toward zero, with
// 145 in place of 90 in Full. For 3 letters, hidden: 90 - 15 - 4.999998 = 70.000002, giving 70.
// Risen to 40, it is 114.999985, giving 114.
TEST_F(TextLines, LowerLineForms) {
  const float hiddenRest = RestOf(0.0f, -5.0f);   // -4.999998
  const float risen40 = RestOf(0.0f, 40.0f);      // 39.999985
  const float fallen40 = RestOf(65.0f, 40.0f);    // 40.000015
  const float risen65 = RestOf(0.0f, 65.0f);      // 64.99997
  const float fullRisen = RestOf(0.0f, 10.0f);    // 9.999996
  const float fullFallen = RestOf(40.0f, 10.0f);  // 10.000004
  // Two letters of this face measure 31 px. This checks that the half width is taken as an
  // integer, 15, so the row still lands at 70.
  const FontHandle font31 = CreateFontToHandle("IPAGothic", 31, 10, 3, -1, 2, 0, -1);
  const struct {
    const char* name;
    int length, letters;  // byte length recorded, and the width in letters of 10 px
    Flag shown, full;
    float shift;
    int nudge;
    int x;
    double scale;
    bool oddWidth = false;  // the name is two letters of a 31 px face instead
  } rows[] = {
      {"3 bytes, 30 px, hidden", 3, 3, 0, 0, hiddenRest, 0, 70, 1.0},
      {"3 bytes, 30 px, hidden, Full", 3, 3, 0, 1, fullFallen, 0, 140, 1.0},
      {"3 bytes, 30 px, shown, risen to 40: cut, not rounded", 3, 3, 1, 0, risen40, 0, 114, 1.0},
      {"3 bytes, 30 px, shown, risen to 40, Full", 3, 3, 1, 1, risen40, 0, 169, 1.0},
      {"3 bytes, 30 px, shown, fallen to 40", 3, 3, 1, 0, fallen40, 0, 115, 1.0},
      {"a width of 31 px places like 30 px (odd half lost)", 3, 3, 0, 0, hiddenRest, 0, 70, 1.0, true},
      {"8 bytes, 90 px: the short form", 8, 9, 0, 0, hiddenRest, 0, 40, 1.0},
      {"9 bytes, 90 px: long form, stretched", 9, 9, 0, 0, hiddenRest, 0, 36, 1.055},
      {"9 bytes, 90 px, shown", 9, 9, 1, 0, risen40, 0, 80, 0.83},
      {"10 bytes, 90 px, shown", 10, 9, 1, 0, risen40, 0, 84, 0.80},
      {"11 bytes, 90 px, shown", 11, 9, 1, 0, risen65, 0, 113, 0.645},
      {"20 bytes, 150 px, hidden", 20, 15, 0, 0, hiddenRest, 0, 50, 0.725},
      {"20 bytes, 150 px, hidden, Full", 20, 15, 0, 1, fullFallen, 0, 130, 0.65},
      {"20 bytes, 150 px, hidden, Full, risen", 20, 15, 0, 1, fullRisen, 0, 130, 0.65},
      {"20 bytes, 150 px, shown", 20, 15, 1, 0, risen65, 0, 119, 0.375},
      {"nudged right", 3, 3, 0, 0, hiddenRest, 7, 77, 1.0},
      {"nudged far left: 70.0 - 100", 3, 3, 0, 0, hiddenRest, -100, -30, 1.0},
      {"blank line (a line feed) measures 0", 0, 0, 0, 0, hiddenRest, 0, 85, 1.0},
  };
  for (const auto& row : rows) {
    SetLine(s.lowerLine, row.letters);
    // A lone line feed is drawn for the blank row. It measures 0, so x is 90 - 4.999998, which
    // cuts to 85.
    if (row.letters == 0) std::snprintf(s.lowerLine, kLineBytes, "\n");
    // The odd-width row swaps the name font. The 20 px handle is kept so it can be restored after
    // that row.
    const FontHandle font20 = s.nameFont;
    if (row.oddWidth) {
      // Two letters of a 31 px fixed-pitch face advance 15.5 px each: 31 px in all.
      s.nameFont = font31;
      std::snprintf(s.lowerLine, kLineBytes, "ab");
      ASSERT_EQ(MeasureTextWidth(s.nameFont, s.lowerLine), 31);
    }
    s.lowerLength = row.length;
    s.badgeShown = row.shown;
    s.fullLayout = row.full;
    s.textShift = row.shift;
    s.lowerNudge = row.nudge;
    TraceRecorder trace;
    DrawTextLines(s);
    // Each row's shift is already the rest for its target, so the pass leaves it unmoved and x
    // depends only on the row.
    ASSERT_EQ(s.textShift, row.shift) << row.name << ": the shift must be at rest for its target";
    const auto drawn = trace.Named("DrawTextLineScaled");
    // Both forms go through the scaled operation; the short form uses scale 1.0.
    ASSERT_EQ(drawn.size(), 1u) << row.name << ": the scaled operation in both forms";
    EXPECT_EQ(drawn[0].args[0], row.x) << row.name;
    EXPECT_EQ(drawn[0].args[1], 41) << row.name;
    EXPECT_NEAR(drawn[0].args[2], row.scale, 0.0005) << row.name;
    EXPECT_EQ(drawn[0].args[3], 1.0) << row.name;
    EXPECT_EQ(drawn[0].args[4], PackColour(250, 250, 250)) << row.name;
    EXPECT_EQ(drawn[0].args[5], s.nameFont) << row.name;
    EXPECT_EQ(drawn[0].text, s.lowerLine) << row.name;
    s.nameFont = font20;
  }
}

// The unscaled rows fit x = 84 + plateX - width / 2 + 6 + nudge, with 149 for 84 in Full: 84 - 60
// + 6 = 30. Lengths over 21 bytes are scaled, and the rows fit scale = 1 - 0.03 × (bytes - 20): 22
// bytes gives 0.94.
TEST_F(TextLines, UpperLineForms) {
  const struct {
    const char* name;
    int length, letters;
    Flag full;
    int nudge;
    const char* op;
    int x;
    double scale;
  } rows[] = {
      {"21 bytes: unscaled", 21, 12, 0, 0, "DrawTextLine", 30, 1.0},
      {"0 bytes: unscaled", 0, 12, 0, 0, "DrawTextLine", 30, 1.0},
      {"21 bytes, Full", 21, 12, 1, 0, "DrawTextLine", 95, 1.0},
      {"22 bytes: 34.6 cut", 22, 12, 0, 0, "DrawTextLineScaled", 34, 0.94},
      {"22 bytes, Full", 22, 12, 1, 0, "DrawTextLineScaled", 104, 0.94},
      {"25 bytes", 25, 12, 0, 0, "DrawTextLineScaled", 50, 0.85},
      {"30 bytes", 30, 12, 0, 0, "DrawTextLineScaled", 77, 0.70},
      {"30 bytes, Full", 30, 12, 1, 0, "DrawTextLineScaled", 147, 0.70},
      {"25 bytes nudged -100: -49.5 cut toward zero", 25, 12, 0, -100, "DrawTextLineScaled", -49, 0.85},
      {"short, nudged -100: -70", 5, 12, 0, -100, "DrawTextLine", -70, 1.0},
  };
  for (const auto& row : rows) {
    SetLine(s.upperLine, row.letters);
    s.upperLength = row.length;
    s.fullLayout = row.full;
    s.upperNudge = row.nudge;
    TraceRecorder trace;
    DrawTextLines(s);
    std::vector<RecordedCall> upper;
    // The lower line is drawn by the scaled operation too. Matching on the upper line's text keeps
    // only the upper line's call.
    for (const auto& c : trace.calls)
      if ((c.op == "DrawTextLine" || c.op == "DrawTextLineScaled") && c.text == s.upperLine) upper.push_back(c);
    ASSERT_EQ(upper.size(), 1u) << row.name;
    EXPECT_EQ(upper[0].op, row.op) << row.name;
    EXPECT_EQ(upper[0].args[0], row.x) << row.name;
    EXPECT_EQ(upper[0].args[1], 18) << row.name;
    // The two operations order their arguments differently. The scaled one carries the scale at
    // index 2 and the colour at 4, while the plain one carries the colour at 2.
    if (upper[0].op == "DrawTextLineScaled") {
      EXPECT_NEAR(upper[0].args[2], row.scale, 1e-9) << row.name;
      EXPECT_EQ(upper[0].args[4], PackColour(0, 0, 0)) << row.name;
    } else {
      EXPECT_EQ(upper[0].args[2], PackColour(0, 0, 0)) << row.name;
    }
  }
}

TEST_F(TextLines, DesignFiveHidesTheTitleOnly) {
  std::snprintf(s.upperLine, kLineBytes, "title");
  std::snprintf(s.lowerLine, kLineBytes, "name");
  s.upperLength = 25;
  s.upperNudge = 40;
  // Design index 4 is design five. The upper length and nudge are set so that a drawn title would
  // be visible in the trace.
  s.designIndex = 4;
  TraceRecorder trace;
  DrawTextLines(s);
  EXPECT_EQ(trace.Count("DrawTextLine"), 0);
  const auto drawn = trace.Named("DrawTextLineScaled");
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].text, "name");
  // The single measurement is the name's.
  EXPECT_EQ(trace.Count("MeasureTextWidth"), 1) << "the title is not even measured";
}

TEST_F(TextLines, PercentSignsAreDrawnAsTyped) {
  for (const char* text : {"100%", "%d", "%s%n%%"}) {
    // The text is copied through "%s", so its percent signs reach the line unchanged.
    std::snprintf(s.lowerLine, kLineBytes, "%s", text);
    s.lowerLength = static_cast<int>(std::strlen(text));
    EXPECT_EQ(MeasureTextWidth(s.nameFont, s.lowerLine), 10 * static_cast<int>(std::strlen(text))) << text;
    TraceRecorder trace;
    DrawTextLines(s);
    EXPECT_EQ(trace.Named("DrawTextLineScaled").at(0).text, text);
  }
}

TEST(TextLinesInTheLoop, FirstPassPlacesTheLinesWithTheEasedPlate) {
  // Pass 1 draws the plate at -100 but the lines with plateX already eased to -90 and textShift -0.5:
  // a blank name measures 0, so its x is (90 - 90) - 0.5, cut to 0 (with -100 it would be -10).
  EditorRun run(std::vector<ScriptedPass>(1));
  ASSERT_EQ(run.result, 0);
  const EditorState& state = run.state;
  const auto body = run.passes.at(0);
  EXPECT_EQ(NamedIn(body, "DrawImageAt").at(0).args[0], -100);
  const auto lower = NamedIn(body, "DrawTextLineScaled");
  ASSERT_EQ(lower.size(), 1u);
  // The raw value is -0.5 and is cut toward zero, giving 0 instead of rounding down to -1.
  EXPECT_EQ(lower[0].args[0], 0);
  EXPECT_EQ(lower[0].text, "\n");
  const auto upper = NamedIn(body, "DrawTextLine");
  ASSERT_GE(upper.size(), 1u);
  EXPECT_EQ(upper[0].args[0], 0) << "(84 - 0) - 90 + 6";
  EXPECT_EQ(upper[0].text, "\n");
  // This is the first easing step from 0 toward -5, since the badge is hidden in the normal
  // layout.
  EXPECT_EQ(state.textShift, -0.5f);
}

}  // namespace
