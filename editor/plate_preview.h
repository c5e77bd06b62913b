// plate_preview.h - the plate layers step of a pass.
#pragma once

#include "editor/editor.h"

// Draws the plate picture, the badge base, the rank badge (recording it in shownBadgeImage) and, in the
// Full layout, the number image, at the slide values the previous pass left; then eases badgeX and plateX.
void DrawPlateLayers(EditorState& s);
