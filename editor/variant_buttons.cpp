// variant_buttons.cpp - the "Full" and "P" buttons, which switch the plate's variants.
//
// Each is a dark grey rounded box with a light label that grows by up to 3 px on every side while the
// pointer is over it (a tenth of the way per pass) and shrinks back once it has left; the hit area is
// the box's interior at rest. What the switched flag changes is drawn from the next pass on.
//
// Their press counters differ on purpose. Full's counter is tested before it changes, on every pass
// over the button, pressed or not: a click acts on the pass after its first pressed pass, even if the
// button has been released by then, and a counter left at 1 acts whenever the pointer comes back.
// P's counter is tested right after it rises: a click acts on its first pressed pass over the button.
// Either way a held press acts once. Full also slides the plate in again; P does not.
#include "editor/variant_buttons.h"

#include "editor/pass_math.h"
#include "platform/kit.h"

void FullButton(EditorState& s) {
  const float g = s.fullGrow;
  FillRoundRectSmooth(280.0f - g, 10.0f - g, 320.0f + g, 75.0f + g, 5.0f, 5.0f, 4, PackColour(50, 50, 50), 1, 1.0f);
  DrawTextLine(284, 35, PackColour(250, 250, 250), s.fullLabelFont, "Full");

  if (InArea(s, 280, 10, 320, 75)) {
    s.fullGrow = Ease(g, 3.0f, 10.0f);
    if (s.holdFull == 1) {
      s.fullLayout = s.fullLayout ? 0 : 1;
      s.plateX = -50.0f;
    }
    s.holdFull = Pressed(s) ? s.holdFull + 1 : 0;
  } else {
    s.fullGrow = Ease(g, 0.0f, 10.0f);
  }
}

void PlayerButton(EditorState& s) {
  const float g = s.playerGrow;
  FillRoundRectSmooth(550.0f - g, 50.0f - g, 586.0f + g, 75.0f + g, 2.0f, 2.0f, 4, PackColour(50, 50, 50), 1, 1.0f);
  DrawTextLine(563, 55, PackColour(250, 250, 250), s.smallLabelFont, "P");

  if (InArea(s, 550, 50, 586, 75)) {
    s.playerGrow = Ease(g, 3.0f, 10.0f);
    if (Pressed(s)) {
      s.holdPlayer = s.holdPlayer + 1;
      if (s.holdPlayer == 1) s.secondPlayer = s.secondPlayer ? 0 : 1;
    } else {
      s.holdPlayer = 0;
    }
  } else {
    s.playerGrow = Ease(g, 0.0f, 10.0f);
  }
}
