// editor.h - the name plate editor: its one state record and its entry procedure.
//
// The editor is plain procedural code over EditorState. RunEditor configures and starts the platform
// kit, loads the assets, gives the state its initial values, runs the frame loop until the window is
// closed and shuts the kit down. It returns 0 in every case. Each step of a pass is a function of the
// state alone; the frame loop's order is the only coupling between them.
#pragma once

#include <cstdint>
#include <cstdio>

using GraphicHandle = std::int32_t;
using FontHandle = std::int32_t;
using EntryHandle = std::int32_t;
using Colour = std::uint32_t;
using Flag = std::uint8_t;

constexpr int kLineBytes = 255;    // a text line's buffer
constexpr int kFaceBytes = 256;    // the face name's buffer: 255 bytes and the zero
constexpr int kBadgeSlots = 100;
constexpr int kDesignFive = 4;     // designIndex of design 5: no title, and a second-player variant

struct EditorState {
  // pictures (loading step)
  GraphicHandle plateImages[5];
  GraphicHandle plateTwoPImage;
  GraphicHandle fullPlateImages[5];
  GraphicHandle fullPlateTwoPImage;
  GraphicHandle designButtonImages[5];
  GraphicHandle designButtonTwoPImage;
  GraphicHandle badgeBaseImage;
  GraphicHandle numberImages[2];
  GraphicHandle badgeImages[kBadgeSlots];
  std::int32_t badgeCount;

  // fonts and the font-name file (loading step)
  FontHandle nameFont;
  FontHandle titleFont;
  FontHandle saveLabelFont;
  FontHandle smallLabelFont;
  FontHandle fullLabelFont;
  std::FILE* fontNameFile;  // left open for the run, closed at shut-down; null when missing or no regular file
  char fontFaceName[kFaceBytes];

  // the two text lines and their editing
  char upperLine[kLineBytes];
  char lowerLine[kLineBytes];
  std::int32_t upperLength;
  std::int32_t lowerLength;
  std::int32_t upperNudge;
  std::int32_t lowerNudge;
  Flag editingUpper;
  Flag editingLower;
  EntryHandle entryHandle;

  // selections and switches
  std::int32_t designIndex;
  std::int32_t badgeIndex;
  Flag fullLayout;
  Flag secondPlayer;
  Flag badgeShown;
  Flag backgroundShown;
  Flag saveRequested;
  std::int32_t saveCounter;

  // animation values
  float plateX;
  float badgeX;
  float textShift;
  float dimAlpha;
  float previewSlide;
  float designButtonGrow[5];
  float designButtonScale[5];
  Colour designButtonColour[5];
  float prevGrow;
  float nextGrow;
  float onOffGrow;
  float saveGrow;
  float fullGrow;
  float playerGrow;

  // press counters and key counters
  std::int32_t holdDesign;
  std::int32_t holdEntry;
  std::int32_t holdSelector;
  std::int32_t holdSave;
  std::int32_t holdFull;
  std::int32_t holdPlayer;
  std::int32_t spaceHeld;
  std::int32_t rightHeld;
  std::int32_t leftHeld;

  // the mouse sample taken at the end of every pass, read by the next pass
  std::int32_t mouseX;
  std::int32_t mouseY;
  std::uint32_t mouseButtons;

  // lives for one pass: the rank badge the plate layers drew
  GraphicHandle shownBadgeImage;
};

// Gives every field that the loading step does not fill its initial value (after the kit has started:
// the colours are packed here).
void InitEditorState(EditorState& s);

// The whole editor on a caller-owned state; returns 0 in every case. It is the three stages below in
// order: StartEditor, then RunPass until it gives non-zero (only when the start's present gave 0), then
// EndEditor.
int RunEditor(EditorState& s);

// Starting: configures and starts the kit, loads the assets, gives the state its initial values, selects
// the back buffer and presents once. Gives the first present's result; non-zero means no pass may run.
int StartEditor(EditorState& s);
// One pass of the frame loop: pump, clear, the ten steps, the mouse sample, present. Gives 0 when the
// next pass may run, -1 when the pump, the clear or the present ended the loop.
int RunPass(EditorState& s);
// Shutting down: closes the font-name file if open and shuts the kit down.
void EndEditor(EditorState& s);
