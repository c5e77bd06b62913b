# taps.sh - a key tapped quickly (xdotool key: the press and the release a few milliseconds apart, so
# that both can come between two passes of the editor) acts as a key held for a while does: ten quick
# taps of Right nudge the name exactly as far as ten slow presses, and ten of Left bring it back.
#
# Usage: bash taps.sh QUELLITH MAKE_SAMPLES XCLOSE   (under the X server named by DISPLAY)
# Exits 77 (skipped) with no DISPLAY, 0 when every check passes, 1 otherwise.
set -u
# shellcheck source=common.bash
. "$(dirname "$0")/common.bash"
e2e_setup taps "$@"

open_window

# tap KEY COUNT : taps the key COUNT times, one command each: each tap is taken in by a pass, and a
# pass has read the key up again, before the next.
tap() {
  for _ in $(seq "$2"); do
    xdotool key "$1"
    frames 3
  done
}
# presses KEY COUNT : presses the key COUNT times, each held about 0.1 s.
presses() {
  for _ in $(seq "$2"); do hold_keys "$1"; done
}

type_name Abc
save_as base.png

# there_and_back HOW WHAT : ten of Right by HOW (tap or presses), the plate saved as HOW-right.png, then
# ten of Left, which must bring the name back.
there_and_back() {
  "$1" Right 10
  save_as "$1-right.png"
  "$1" Left 10
  save_as "$1-back.png"
  check "ten $2 of Left bring the name back" same_plate "$1-back.png" base.png
}
there_and_back presses "slow presses"
check "ten slow presses of Right nudge the name" not_same_plate presses-right.png base.png
there_and_back tap "quick taps"
check "ten quick taps of Right nudge the name as far as ten slow presses" same_plate tap-right.png presses-right.png

close_and_finish
