// variant_buttons.h - the Full and P button steps of a pass.
#pragma once

#include "editor/editor.h"

// After the Save button: draws "Full", eases it and toggles the Full layout on a press.
void FullButton(EditorState& s);

// Last control of the pass: draws "P", eases it and toggles the second-player variant on a press.
void PlayerButton(EditorState& s);
