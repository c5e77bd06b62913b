// entry_boxes.cpp - not yet built.
#include "editor/entry_boxes.h"

void EntryBoxes(EditorState&) {}
