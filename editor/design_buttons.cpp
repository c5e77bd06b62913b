// design_buttons.cpp - not yet built.
#include "editor/design_buttons.h"

void DesignButtons(EditorState&) {}
