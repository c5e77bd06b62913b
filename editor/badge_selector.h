// badge_selector.h - the badge selector step of a pass.
#pragma once

#include "editor/editor.h"

// Draws the arrow buttons, the "O N / O F F" switch and the badge preview, eases them and steps or
// switches the rank badge on a press.
void BadgeSelector(EditorState& s);
