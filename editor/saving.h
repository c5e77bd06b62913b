// saving.h - the two steps of a pass that save the plate.
#pragma once

#include "editor/editor.h"

// First in the body: a pass that is to save (a request pending, or the background switched off) is
// counted in saveCounter and paints nothing; any other pass paints the grey background box.
void PassStartAndBackground(EditorState& s);

// After the badge selector: draws "Save", writes the plate's rectangle as PNG when saveCounter stands at
// 1 (the save point), then tests the button, which may request a save for the next pass.
void SaveButtonAndSavePoint(EditorState& s);
