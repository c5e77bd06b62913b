// entry_boxes.cpp - the two text-entry boxes, the dim overlay of the title box, and the edits they run.
//
// A click into a box starts an edit: the kit makes an empty text entry (30 bytes for the title, 20 for
// the name) and makes it the one that receives typing. While the edit runs, the entry's text and caret
// are drawn in the box and its text is copied into the line on every pass, so the plate shows what is
// being typed. Enter or Esc ends the edit: the line keeps the text, and only then does its byte length
// (which the text lines lay out by) take its value. One edit runs at a time.
//
// The boxes share one press counter that rises on every pressed pass wherever the pointer is and drops
// to 0 on every pass that is not pressed; an edit starts only when the raised counter is 1, so only the
// first pass of a press, and only with the pointer inside a box in that very pass.
//
// Design 5 has no title: the overlay fades in over the title box, that box starts nothing, and a running
// title edit ends without a last copy. Nothing from the kit is checked: an entry the kit could not make
// (-1) ends its edit in the pass it started, with the line left as it was.
#include "editor/entry_boxes.h"

#include <cstring>

#include "editor/pass_math.h"
#include "platform/kit.h"

namespace {

// One pass of a running edit: draw the entry, copy its text into the line, and end the edit once the
// entry has been ended by Enter or Esc (or names nothing).
void RunEdit(EditorState& s, int x, int y, char* line, std::int32_t& length, Flag& editing) {
  DrawTextEntry(x, y, s.entryHandle);
  ReadTextEntry(line, s.entryHandle);
  if (QueryTextEntry(s.entryHandle) != 0) {
    editing = 0;
    length = static_cast<std::int32_t>(strnlen(line, kLineBytes));
    DeleteTextEntry(s.entryHandle);
  }
}

}  // namespace

void EntryBoxes(EditorState& s) {
  FillRoundRectSmooth(330.0f, 45.0f, 535.0f, 75.0f, 5.0f, 5.0f, 4, PackColour(100, 100, 100), 1, 1.0f);
  FillRoundRectSmooth(330.0f, 10.0f, 595.0f, 40.0f, 5.0f, 5.0f, 4, PackColour(100, 100, 100), 1, 1.0f);

  // The overlay is drawn on every pass; at opacity 0 it leaves the box as it is.
  const float d = s.dimAlpha;
  SelectBlendMode(1, CutTowardZero(d));
  FillRoundRectSmooth(330.0f, 10.0f, 595.0f, 40.0f, 5.0f, 5.0f, 4, PackColour(0, 0, 0), 1, 1.0f);
  SelectBlendMode(0, 0);
  s.dimAlpha = Ease(d, s.designIndex == kDesignFive ? 150.0f : 0.0f, 10.0f);

  // Only the left button counts from here on; the later steps of the pass read the masked value.
  s.mouseButtons &= 1u;
  if (!Pressed(s)) {
    s.holdEntry = 0;
  } else {
    s.holdEntry = s.holdEntry + 1;
    if (s.designIndex != kDesignFive && InArea(s, 330, 10, 595, 40) && s.holdEntry == 1 &&
        !s.editingUpper && !s.editingLower) {
      s.entryHandle = CreateTextEntry(30, 1, 0, 0, 0, 0);
      ActivateTextEntry(s.entryHandle);
      s.editingUpper = 1;
      s.upperLength = 0;
    }
    if (InArea(s, 330, 45, 535, 75) && s.holdEntry == 1 && !s.editingUpper && !s.editingLower) {
      s.entryHandle = CreateTextEntry(20, 1, 0, 0, 0, 0);
      ActivateTextEntry(s.entryHandle);
      s.editingLower = 1;
      s.lowerLength = 0;
    }
  }

  if (s.designIndex == kDesignFive) {
    if (s.editingUpper) DeleteTextEntry(s.entryHandle);  // no last copy: the line keeps the previous pass's
    s.editingUpper = 0;
    s.upperLength = 0;
  }

  if (s.editingUpper) RunEdit(s, 335, 16, s.upperLine, s.upperLength, s.editingUpper);
  if (s.editingLower) RunEdit(s, 335, 51, s.lowerLine, s.lowerLength, s.editingLower);
}
