// text_lines.h - the text lines step of a pass.
#pragma once

#include "editor/editor.h"

// Eases textShift, draws the lower line (the name), then the upper line (the title) unless design 5 is
// selected.
void DrawTextLines(EditorState& s);
