// variant_buttons.cpp - not yet built.
#include "editor/variant_buttons.h"

void FullButton(EditorState&) {}
void PlayerButton(EditorState&) {}
