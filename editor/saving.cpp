// saving.cpp - the grey background, the Save button and the save point.
//
// A pass saves when it begins with a save request pending or with the background switched off: it
// leaves the grey box out, so the plate lies on the cleared (transparent black) buffer, and once the
// Save button is drawn it writes the plate's rectangle of the back buffer, before the Full and P
// buttons are drawn. The rectangle is (0, 10) to (210, 76), or (0, 10) to (280, 89) in the Full layout.
// The result of the save is not checked: whatever happens the counter and the request are cleared.
//
// The Save button's press counter is tested before it changes, pressed or not: a counter standing at 1
// over the button requests a save, so a click requests once, in the pass after its first pressed pass.
#include "editor/saving.h"

#include "editor/pass_math.h"
#include "platform/kit.h"

void PassStartAndBackground(EditorState& s) {
  if (s.saveRequested || s.backgroundShown != 1) {
    s.saveCounter = s.saveCounter + 1;
    return;
  }
  PaintRectangle(0, 0, 740, 160, PackColour(200, 200, 200), 1);
}

void SaveButtonAndSavePoint(EditorState& s) {
  const float g = s.saveGrow;
  // The backing runs 5 px past the window's right edge; the kit clips it there.
  FillRoundRectSmooth(665.0f - g, 100.0f - g, 745.0f + g, 150.0f + g, 5.0f, 5.0f, 4, PackColour(50, 50, 50), 1,
                      1.0f);
  DrawTextLine(670, 110, PackColour(250, 250, 250), s.saveLabelFont, "Save");

  if (s.saveCounter == 1) {
    if (s.fullLayout)
      SaveRectAsPng(0, 10, 280, 89, "1P_NamePlateFull.png", -1);
    else
      SaveRectAsPng(0, 10, 210, 76, "1P_NamePlate.png", -1);
    s.saveCounter = 0;
    s.saveRequested = 0;
  }

  if (InArea(s, 665, 100, 745, 150)) {
    if (s.holdSave == 1) s.saveRequested = 1;
    s.saveGrow = Ease(g, 5.0f, 10.0f);
    s.holdSave = Pressed(s) ? s.holdSave + 1 : 0;
  } else {
    s.saveGrow = Ease(g, 0.0f, 10.0f);
  }
}
