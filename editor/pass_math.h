// pass_math.h - the small arithmetic every step of a pass shares: easing, the cut to an integer
// position, hit areas and the pressed test.
//
// All of it works in single precision exactly as written: the difference first, then a true division,
// then the addition. The editor is compiled without floating-point contraction so no step's arithmetic
// is fused or reordered; the resting values of the animations depend on it.
#pragma once

#include "editor/editor.h"

// One easing step of v toward target by a k-th of the remaining distance.
inline float Ease(float v, float target, float k) { return v + (target - v) / k; }

// A float position handed to the kit as an integer: cut toward zero (-72.9 gives -72, -0.97 gives 0).
inline int CutTowardZero(float v) { return static_cast<int>(v); }
inline int CutTowardZero(double v) { return static_cast<int>(v); }

// The pointer sampled at the end of the previous pass lies inside the control whose backing or box has
// the corners (x1, y1) and (x2, y2) at rest: the inclusive ranges x1 + 1 .. x2 - 1 and y1 + 1 .. y2 - 1.
inline bool InArea(const EditorState& s, int x1, int y1, int x2, int y2) {
  return s.mouseX >= x1 + 1 && s.mouseX <= x2 - 1 && s.mouseY >= y1 + 1 && s.mouseY <= y2 - 1;
}

// The pass is pressed when the left button (bit 0) was down in the sample.
inline bool Pressed(const EditorState& s) { return (s.mouseButtons & 1u) != 0; }
