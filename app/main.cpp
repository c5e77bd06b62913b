// main.cpp - the program: the name plate editor on the real window. Arguments are ignored.
#include "editor/editor.h"

int main() {
  EditorState state;
  return RunEditor(state);
}
