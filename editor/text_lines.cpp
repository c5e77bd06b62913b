// text_lines.cpp - the name and the title drawn onto the plate.
//
// Both lines move with the plate's slide (plateX as already eased in this pass). A short line is drawn
// unscaled and centred on its half measured width; a line long in bytes is squeezed horizontally and
// moved to the right. The layout follows the byte lengths that the entry boxes record when an edit ends,
// not the text on display. The lower line also follows textShift, which makes room for the rank badge.
//
// The arithmetic is written out in the precision and order it must run in: single precision for every
// position but the long title's, which is worked in double precision; integers are converted where the
// formulas meet floats, and a position is cut toward zero only when it is handed to the kit.
#include "editor/text_lines.h"

#include "editor/pass_math.h"
#include "platform/kit.h"

// The target of textShift: clear of a shown badge, further for a name of more than 10 bytes.
static float TextShiftTarget(const EditorState& s) {
  if (s.badgeShown) return s.lowerLength > 10 ? 65.0f : 40.0f;
  return s.fullLayout ? 10.0f : -5.0f;
}

static void DrawLowerLine(const EditorState& s) {
  const int w = MeasureTextWidth(s.nameFont, s.lowerLine);
  const int h = w / 2;  // integer division cuts toward zero: 31 gives 15, -1 (no font) gives 0
  float x;
  double scale;
  if (s.lowerLength > 8) {
    x = ((static_cast<float>(90 - h) + s.plateX) + static_cast<float>(4 * s.lowerLength - 40)) + s.textShift;
    if (s.fullLayout) x = x + 65.0f;
    scale = 1.0 - static_cast<double>(s.lowerLength - 10) * 0.03 - (static_cast<double>(s.textShift) * 0.1) / 20.0;
  } else {
    x = (static_cast<float>(90 - h) + s.plateX) + s.textShift;
    if (s.fullLayout) x = x + 55.0f;
    scale = 1.0;
  }
  x = x + static_cast<float>(s.lowerNudge);
  DrawTextLineScaled(CutTowardZero(x), 41, scale, 1.0, PackColour(250, 250, 250), s.nameFont, s.lowerLine);
}

static void DrawUpperLine(const EditorState& s) {
  const int w = MeasureTextWidth(s.titleFont, s.upperLine);
  const int h = w / 2;
  if (s.upperLength >= 22) {
    const float b = static_cast<float>(84 - h) + s.plateX;
    double x = static_cast<double>(b) + static_cast<double>(s.upperLength - 20) * 5.3;
    if (s.fullLayout) x = x + 70.0;
    x = x + static_cast<double>(s.upperNudge);
    const double scale = 1.0 - static_cast<double>(s.upperLength - 20) * 0.03;
    DrawTextLineScaled(CutTowardZero(x), 18, scale, 1.0, PackColour(0, 0, 0), s.titleFont, s.upperLine);
  } else {
    float x = (static_cast<float>(84 - h) + s.plateX) + 6.0f;
    if (s.fullLayout) x = x + 65.0f;
    x = x + static_cast<float>(s.upperNudge);
    DrawTextLine(CutTowardZero(x), 18, PackColour(0, 0, 0), s.titleFont, s.upperLine);
  }
}

void DrawTextLines(EditorState& s) {
  s.textShift = Ease(s.textShift, TextShiftTarget(s), 10.0f);
  DrawLowerLine(s);
  if (s.designIndex != kDesignFive) DrawUpperLine(s);  // design 5 shows no title
}
