// keyboard.h - the keyboard commands step of a pass.
#pragma once

#include "editor/editor.h"

// Reads Space, Right, Left and the Shift keys: Space flips the grey background, Right and Left nudge
// the name line, or the title line while Shift is down, once per press.
void KeyboardCommands(EditorState& s);
