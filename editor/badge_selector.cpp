// badge_selector.cpp - not yet built.
#include "editor/badge_selector.h"

void BadgeSelector(EditorState&) {}
