// design_buttons.h - the design buttons step of a pass.
#pragma once

#include "editor/editor.h"

// Runs the turns of the five design buttons, button 1 first: each draws its backing and picture, is
// tested against the mouse sample, eases its growth and scale, and on the second pressed pass over the
// buttons (counted by holdDesign) selects its design, recolours the backings and sets plateX to -50.
void DesignButtons(EditorState& s);
