// editor.cpp - the entry procedure: start-up, the frame loop, shut-down.
//
// One pass: pump, clear, the ten steps of the body in their fixed order, the mouse sample, present.
// Only the pump, the clear and the presents are tested; any non-zero result ends the run. The hit tests
// of a pass use the mouse as sampled at the end of the pass before it.
#include "editor/editor.h"

#include <cstring>

#include "editor/assets.h"
#include "editor/badge_selector.h"
#include "editor/design_buttons.h"
#include "editor/entry_boxes.h"
#include "editor/keyboard.h"
#include "editor/plate_preview.h"
#include "editor/saving.h"
#include "editor/text_lines.h"
#include "editor/variant_buttons.h"
#include "platform/kit.h"

void InitEditorState(EditorState& s) {
  std::memset(s.upperLine, 0, sizeof s.upperLine);
  std::memset(s.lowerLine, 0, sizeof s.lowerLine);
  s.upperLine[0] = '\n';  // a line feed shows no glyph: both lines start blank
  s.lowerLine[0] = '\n';
  s.upperLength = 0;
  s.lowerLength = 0;
  s.upperNudge = 0;
  s.lowerNudge = 0;
  s.editingUpper = 0;
  s.editingLower = 0;
  s.entryHandle = -1;

  s.designIndex = 0;
  s.badgeIndex = 22;  // the badge numbered 23, whatever the number of badges found
  s.fullLayout = 0;
  s.secondPlayer = 0;
  s.badgeShown = 0;
  s.backgroundShown = 1;
  s.saveRequested = 0;
  s.saveCounter = 0;

  s.plateX = -100.0f;
  s.badgeX = 0.0f;
  s.textShift = 0.0f;
  s.dimAlpha = 0.0f;
  s.previewSlide = 0.0f;
  const Colour grey = PackColour(50, 50, 50);
  const Colour yellow = PackColour(255, 241, 0);
  for (int i = 0; i < 5; ++i) {
    s.designButtonGrow[i] = 0.0f;
    s.designButtonScale[i] = 0.0f;
    s.designButtonColour[i] = i == 0 ? yellow : grey;
  }
  s.prevGrow = 0.0f;
  s.nextGrow = 0.0f;
  s.onOffGrow = 0.0f;
  s.saveGrow = 0.0f;
  s.fullGrow = 0.0f;
  s.playerGrow = 0.0f;

  s.holdDesign = 0;
  s.holdEntry = 0;
  s.holdSelector = 0;
  s.holdSave = 0;
  s.holdFull = 0;
  s.holdPlayer = 0;
  s.spaceHeld = 0;
  s.rightHeld = 0;
  s.leftHeld = 0;

  s.mouseX = 0;
  s.mouseY = 0;
  s.mouseButtons = 0;
  s.shownBadgeImage = -1;
}

// The body of one pass, in its fixed order. Each step reads and writes only the state.
static void RunPassBody(EditorState& s) {
  PassStartAndBackground(s);  // 1
  DrawPlateLayers(s);         // 2
  DesignButtons(s);           // 3
  DrawTextLines(s);           // 4
  EntryBoxes(s);              // 5
  BadgeSelector(s);           // 6
  SaveButtonAndSavePoint(s);  // 7
  FullButton(s);              // 8
  KeyboardCommands(s);        // 9
  PlayerButton(s);            // 10
}

int StartEditor(EditorState& s) {
  EnableKitLog(0);
  SetWindowTitle("Quellith");
  ChangeWindowMode(1);
  RequestScreenMode(740, 160, 32, 60);
  SelectWindowStyle(7);
  StartKit();  // not tested: a failed start shows up as a failed first present

  LoadAssets(s);
  InitEditorState(s);
  SelectDrawTarget(-2);
  return PresentFrame();
}

int RunPass(EditorState& s) {
  if (PumpMessages() != 0) return -1;
  if (ClearTarget(nullptr) != 0) return -1;
  RunPassBody(s);
  int x = 0, y = 0;
  ReadMousePosition(&x, &y);
  s.mouseX = x;
  s.mouseY = y;
  s.mouseButtons = static_cast<std::uint32_t>(ReadMouseButtons());
  return PresentFrame() != 0 ? -1 : 0;
}

void EndEditor(EditorState& s) {
  if (s.fontNameFile) {
    std::fclose(s.fontNameFile);
    s.fontNameFile = nullptr;
  }
  ShutDownKit();
}

int RunEditor(EditorState& s) {
  if (StartEditor(s) == 0)
    while (RunPass(s) == 0) {
    }
  EndEditor(s);
  return 0;
}
