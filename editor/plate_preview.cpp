// plate_preview.cpp - the plate's picture layers and their slide.
//
// Layers, bottom to top: the plate of the selected design and layout, the badge base, the rank badge on
// it (scaled to 0.7 about its centre), and in the Full layout the number image. The plate rests with its
// top-left corner at (0, 10). Every layer is drawn at the slide values the previous pass left and cut
// toward zero only when handed to the kit; the slides are eased afterwards, so later steps of this pass
// see the eased plateX. A hidden badge is still drawn, slid out to the left of the plate.
#include "editor/plate_preview.h"

#include "editor/pass_math.h"
#include "platform/kit.h"

// The plate picture for the selection: the second-player pictures exist for design 5 only.
static GraphicHandle PlateImage(const EditorState& s) {
  const bool twoP = s.secondPlayer && s.designIndex == kDesignFive;
  if (s.fullLayout) return twoP ? s.fullPlateTwoPImage : s.fullPlateImages[s.designIndex];
  return twoP ? s.plateTwoPImage : s.plateImages[s.designIndex];
}

void DrawPlateLayers(EditorState& s) {
  const int plateDrawX = CutTowardZero(s.plateX);
  DrawImageAt(plateDrawX, 10, PlateImage(s), 1);

  // Single precision, in this order: the constant first, then the badge's own slide.
  const float baseX = s.fullLayout ? (s.plateX + 10.0f) + s.badgeX : (s.plateX - 50.0f) + s.badgeX;
  DrawImageAt(CutTowardZero(baseX), 10, s.badgeBaseImage, 1);

  const float centreX = s.fullLayout ? ((s.plateX + 35.0f) + 60.0f) + s.badgeX : (s.plateX + 35.0f) + s.badgeX;
  // The selector keeps badgeIndex within the table; a slot outside it would name no picture.
  s.shownBadgeImage = (s.badgeIndex >= 0 && s.badgeIndex < kBadgeSlots) ? s.badgeImages[s.badgeIndex] : -1;
  DrawImageCentredScaled(CutTowardZero(centreX), 55, 0.7, 0.0, s.shownBadgeImage, 1, 0);

  if (s.fullLayout) {
    if (s.secondPlayer)
      DrawImageAt(plateDrawX, 9, s.numberImages[1], 1);  // the second player's tag sits one pixel higher
    else
      DrawImageAt(plateDrawX, 10, s.numberImages[0], 1);
  }

  if (s.badgeShown) {
    s.badgeX = Ease(s.badgeX, 0.0f, 10.0f);
  } else {
    const float hiddenAt = s.fullLayout ? 140.0f : 80.0f;  // the hidden badge rests at -hiddenAt
    s.badgeX = s.badgeX - (s.badgeX + hiddenAt) / 10.0f;
  }
  s.plateX = Ease(s.plateX, 0.0f, 10.0f);
}
