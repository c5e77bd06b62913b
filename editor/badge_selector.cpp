// badge_selector.cpp - the badge selector at the top right: "<" and ">" step through the rank badges, a
// preview between them shows the selected one at its own size, and "O N / O F F" below them slides the
// badge onto the plate or off it.
//
// The turn of a pass: the three backings, the label and the two arrows are drawn, then the preview (the
// picture the plate layers drew earlier in this pass, so in the pass an arrow acts the old badge still
// shows); the preview's slide is eased; then the left arrow, the right arrow and the switch are tested
// in that order, each growing toward 3 px while hovered and back toward 0 otherwise.
//
// The three controls share one press counter. It changes only while the pointer is over one of them (up
// on a pressed pass, back to 0 on a released one) and is tested after it goes up: a control acts when
// the counter has just become 1, so once per press, and a press dragged onto another control or already
// down when the pointer arrives does nothing. badgeIndex stays within slot 0 to slot 99, whatever
// badgeCount says.
#include "editor/badge_selector.h"

#include <algorithm>

#include "editor/pass_math.h"
#include "platform/kit.h"

void BadgeSelector(EditorState& s) {
  const float prevG = s.prevGrow;
  const float nextG = s.nextGrow;
  const float onOffG = s.onOffGrow;
  FillRoundRectSmooth(600.0f - prevG, 5.0f - prevG, 620.0f + prevG, 45.0f + prevG, 2.0f, 2.0f, 4,
                      PackColour(50, 50, 50), 1, 1.0f);
  FillRoundRectSmooth(716.0f - nextG, 5.0f - nextG, 736.0f + nextG, 45.0f + nextG, 2.0f, 2.0f, 4,
                      PackColour(50, 50, 50), 1, 1.0f);
  FillRoundRectSmooth(600.0f - onOffG, 50.0f - onOffG, 736.0f + onOffG, 75.0f + onOffG, 2.0f, 2.0f, 4,
                      PackColour(50, 50, 50), 1, 1.0f);
  DrawTextLine(620, 55, PackColour(250, 250, 250), s.smallLabelFont, "O N / O F F");
  FillTriangleSmooth(615.0f, 18.0f, 615.0f, 32.0f, 604.0f, 25.0f, PackColour(250, 250, 250), 1, 1.0f);
  FillTriangleSmooth(721.0f, 18.0f, 721.0f, 32.0f, 731.0f, 25.0f, PackColour(250, 250, 250), 1, 1.0f);

  // The preview, over everything else of the selector, whether the badge is on the plate or not.
  const float slide = s.previewSlide;
  DrawImageAt(CutTowardZero(620.0f + slide), 5, s.shownBadgeImage, 1);
  s.previewSlide = Ease(slide, 0.0f, 10.0f);

  const float badgeStartX = s.fullLayout ? -30.0f : -80.0f;  // where a newly selected badge starts its slide

  // "<": the previous badge, down to slot 0.
  if (InArea(s, 600, 5, 620, 45)) {
    s.prevGrow = Ease(prevG, 3.0f, 10.0f);
    if (Pressed(s)) {
      s.holdSelector = s.holdSelector + 1;
      if (s.holdSelector == 1 && s.badgeIndex > 0) {
        s.badgeX = badgeStartX;
        s.badgeIndex = s.badgeIndex - 1;
        s.previewSlide = 10.0f;
      }
    } else {
      s.holdSelector = 0;
    }
  } else {
    s.prevGrow = Ease(prevG, 0.0f, 10.0f);
  }

  // ">": the next badge, up to the last one found, and never past the last slot of the table.
  if (InArea(s, 716, 5, 736, 45)) {
    s.nextGrow = Ease(nextG, 3.0f, 10.0f);
    if (Pressed(s)) {
      s.holdSelector = s.holdSelector + 1;
      const std::int32_t lastSlot = std::min(s.badgeCount - 1, kBadgeSlots - 1);
      if (s.holdSelector == 1 && s.badgeIndex < lastSlot) {
        s.badgeX = badgeStartX;
        s.badgeIndex = s.badgeIndex + 1;
        s.previewSlide = -10.0f;
      }
    } else {
      s.holdSelector = 0;
    }
  } else {
    s.nextGrow = Ease(nextG, 0.0f, 10.0f);
  }

  // "O N / O F F": flips whether the badge slides onto the plate; badgeX goes on from where it stands.
  if (InArea(s, 600, 50, 736, 75)) {
    s.onOffGrow = Ease(onOffG, 3.0f, 10.0f);
    if (Pressed(s)) {
      s.holdSelector = s.holdSelector + 1;
      if (s.holdSelector == 1) s.badgeShown = s.badgeShown ? 0 : 1;
    } else {
      s.holdSelector = 0;
    }
  } else {
    s.onOffGrow = Ease(onOffG, 0.0f, 10.0f);
  }
}
