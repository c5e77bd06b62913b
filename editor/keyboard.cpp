// keyboard.cpp - not yet built.
#include "editor/keyboard.h"

void KeyboardCommands(EditorState&) {}
