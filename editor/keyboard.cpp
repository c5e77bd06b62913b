// keyboard.cpp - Space, Right and Left, read from the keyboard's own state once per pass.
//
// Each key has a counter of the passes in a row it has been seen down; a key acts on the pass its
// counter becomes 1, so a held key acts once and acts again only after a pass in which it was seen up.
// The keys are read from the keyboard itself, not from typed characters, so they act while an edit runs
// too: a space typed into an entry box also flips the background, an arrow that moves the caret also
// nudges a line. Shift is read on the pass an arrow acts and chooses which line it nudges.
#include "editor/keyboard.h"

#include "platform/kit.h"

namespace {

constexpr int kSpace = 0x39;
constexpr int kRight = 0xCD;
constexpr int kLeft = 0xCB;
constexpr int kLeftShift = 0x2A;
constexpr int kRightShift = 0x36;

// The passes in a row a key has been seen down, this one included; 0 while it is up.
std::int32_t Held(std::int32_t held, int key) { return ReadKeyState(key) ? held + 1 : 0; }

}  // namespace

void KeyboardCommands(EditorState& s) {
  s.spaceHeld = Held(s.spaceHeld, kSpace);
  s.rightHeld = Held(s.rightHeld, kRight);
  s.leftHeld = Held(s.leftHeld, kLeft);

  if (s.spaceHeld == 1) s.backgroundShown = s.backgroundShown ? 0 : 1;

  // Right Shift is read only while left Shift is up: either one chooses the title.
  const bool shift = ReadKeyState(kLeftShift) != 0 || ReadKeyState(kRightShift) != 0;
  std::int32_t& nudge = shift ? s.upperNudge : s.lowerNudge;
  if (s.rightHeld == 1) nudge = nudge + 1;
  if (s.leftHeld == 1) nudge = nudge - 1;
}
