// variant_buttons.h - the Full and P button steps of a pass.
#pragma once

#include "editor/editor.h"

// After the Save button: draws "Full", eases its growth and, while holdFull stands at 1 over it, toggles
// fullLayout and sets plateX to -50.
void FullButton(EditorState& s);

// Last control of the pass: draws "P", eases its growth and toggles secondPlayer on the first pressed
// pass over it (holdPlayer just become 1). The plate does not slide.
void PlayerButton(EditorState& s);
