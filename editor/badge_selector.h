// badge_selector.h - the badge selector step of a pass.
#pragma once

#include "editor/editor.h"

// Draws the "<" and ">" buttons, the "O N / O F F" switch and the badge preview, eases the preview's
// slide and the three backings' growth, then tests "<", ">" and the switch in that order on the shared
// press counter. "<" and ">" step badgeIndex by one (within slot 0 and the smaller of badgeCount - 1 and
// the last slot), restart the badge's slide on the plate and slide the preview in; the switch flips
// badgeShown. Changes nothing that a later step of the same pass reads.
void BadgeSelector(EditorState& s);
