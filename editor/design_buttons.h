// design_buttons.h - the design buttons step of a pass.
#pragma once

#include "editor/editor.h"

// Draws the five design buttons, eases their growth and picture scale, and selects a design on a
// press.
void DesignButtons(EditorState& s);
