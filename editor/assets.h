// assets.h - the loading step: badge count, font face name, the five fonts, every picture, the badges.
#pragma once

#include "editor/editor.h"

// Runs once after the kit has started. Fills the asset fields of the state; tests no result: a
// picture that fails to load leaves -1, a font that cannot be created leaves -1.
void LoadAssets(EditorState& s);

// Reads the face name: the first line of the file, without its line end, at most 255 bytes, in the
// file's own bytes. CR LF counts as one line end, as a text-mode read sees it. Empty when the file
// holds no line. Exposed for tests.
void ReadFaceName(std::FILE* file, char (&faceName)[kFaceBytes]);
