// entry_boxes.h - the text-entry boxes step of a pass.
#pragma once

#include "editor/editor.h"

// Draws the two entry boxes and the dim overlay, eases the overlay, starts an edit on a click into a
// box, applies design 5's rule and runs the edit of the upper line, then of the lower line.
void EntryBoxes(EditorState& s);
