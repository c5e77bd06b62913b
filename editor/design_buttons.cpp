// design_buttons.cpp - the five design buttons along the bottom of the window.
//
// Button i (0 to 4) shows design i + 1 at an offset of 130 * i px: a rounded backing, yellow for the
// selected design and dark grey for the others, with the button's picture centred on it. The button
// under the pointer grows (backing toward 10 px, picture toward scale 1.1), the others shrink back
// (toward 0 and 1.0), a fifth of the way per pass. The hit area is the backing's interior at rest,
// whatever its growth. The buttons take their turns in index order, so a selection made by one button
// is seen by the buttons after it in the same pass (their backings are drawn in the new colours).
//
// The five buttons share one press counter: it rises on a pressed pass over any of them, drops to 0 on
// an unpressed pass over any of them and keeps its value while the pointer is over none. It is tested
// before it rises, so a design is selected on the second pressed pass over the buttons, whichever
// button that pass is over.
#include "editor/design_buttons.h"

#include "editor/pass_math.h"
#include "platform/kit.h"

// Makes design i the selected one: recolours every backing and slides the plate in again from -50,
// even when design i was already selected.
static void SelectDesign(EditorState& s, int i) {
  s.designIndex = i;
  for (int k = 0; k < 5; ++k) s.designButtonColour[k] = PackColour(50, 50, 50);
  s.designButtonColour[i] = PackColour(255, 241, 0);
  s.plateX = -50.0f;
}

void DesignButtons(EditorState& s) {
  for (int i = 0; i < 5; ++i) {
    const int P = 130 * i;
    const float g = s.designButtonGrow[i];
    const float scale = s.designButtonScale[i];

    // The backing widens by g / 2 on each side, rises by g / 8 and deepens by g.
    const float x1 = static_cast<float>(P + 28) - g * 0.5f;
    const float y1 = 98.0f - g * 0.125f;
    const float x2 = static_cast<float>(P + 132) + g * 0.5f;
    const float y2 = g + 132.0f;
    FillRoundRectSmooth(x1, y1, x2, y2, 6.0f, 6.0f, 4, s.designButtonColour[i], 1, 1.0f);

    const GraphicHandle picture =
        (i == kDesignFive && s.secondPlayer) ? s.designButtonTwoPImage : s.designButtonImages[i];
    DrawImageCentredScaled(P + 80, 115, static_cast<double>(scale), 0.0, picture, 1, 0);

    if (InArea(s, P + 28, 98, P + 132, 132)) {
      // The hovered picture's scale is worked in double precision and stored as a float.
      const double wide = static_cast<double>(scale);
      s.designButtonScale[i] = static_cast<float>(wide + (1.1 - wide) / 5.0);
      s.designButtonGrow[i] = Ease(g, 10.0f, 5.0f);

      if (Pressed(s)) {
        if (s.holdDesign == 1) SelectDesign(s, i);
        s.holdDesign = s.holdDesign + 1;
      } else {
        s.holdDesign = 0;
      }
    } else {
      s.designButtonScale[i] = Ease(scale, 1.0f, 5.0f);
      s.designButtonGrow[i] = Ease(g, 0.0f, 5.0f);
    }
  }
}
