# taps.sh - a key tapped quickly (xdotool key: the press and the release a few milliseconds apart, so
# that both can come between two passes of the editor) acts as a key held for a while does: ten quick
# taps of Right nudge the name exactly as far as ten slow presses, and ten of Left bring it back, whether
# each tap comes in a pass of its own, or all ten come in one command (12 ms apart, or with no delay at
# all, so that several come between two passes). Shift+Right tapped as one quick chord nudges the title
# as a slow Shift+Right does, and never the name.
#
# Usage: bash taps.sh QUELLITH MAKE_SAMPLES XCLOSE   (under the X server named by DISPLAY)
# Exits 77 (skipped) with no DISPLAY, 0 when every check passes, 1 otherwise.
set -u
# shellcheck source=common.bash
. "$(dirname "$0")/common.bash"
e2e_setup taps "$@"

open_window

# presses KEY COUNT : presses the key COUNT times, each held about 0.1 s.
presses() {
  for _ in $(seq "$2"); do hold_keys "$1"; done
}
# tap KEY COUNT : taps the key COUNT times, one command each: each tap is taken in by a pass, and a
# pass has read the key up again, before the next.
tap() {
  for _ in $(seq "$2"); do
    xdotool key "$1"
    frames 3
  done
}
# burst KEY COUNT, burst0 KEY COUNT : taps the key COUNT times in one command, 12 ms apart (xdotool's
# own delay), or with no delay at all. Each pass is handed at most one change of a key, so the taps play
# out over two passes each: wait for those before anything else is read (a click on Save is not queued
# behind them).
burst() {
  xdotool key $(printf "$1 %.0s" $(seq "$2"))
  frames $((2 * $2 + 1))
}
burst0() {
  xdotool key --delay 0 $(printf "$1 %.0s" $(seq "$2"))
  frames $((2 * $2 + 1))
}
# chords KEY COUNT : presses Shift and the key COUNT times, each held about 0.1 s, Shift let go last;
# quick_chords KEY COUNT : taps Shift+KEY COUNT times, one command each.
chords() {
  for _ in $(seq "$2"); do chord shift "$1" 0.1; done
}
quick_chords() {
  for _ in $(seq "$2"); do xdotool key "shift+$1"; done
  frames $((2 * $2 + 1))  # two passes a chord, as a burst's taps
}

type_title Rank
type_name Abc
save_as base.png

# there_and_back HOW WHAT : ten of Right by HOW, the plate saved as HOW-right.png, then ten of Left,
# which must bring the name back.
there_and_back() {
  "$1" Right 10
  save_as "$1-right.png"
  "$1" Left 10
  save_as "$1-back.png"
  check "$2: ten of Left bring the name back" same_plate "$1-back.png" base.png
}
there_and_back presses "slow presses"
check "ten slow presses of Right nudge the name" not_same_plate presses-right.png base.png
ROWS=("tap|quick taps" "burst|quick taps in one command" "burst0|taps in one command with no delay")
for row in "${ROWS[@]}"; do
  how=${row%%|*}
  what=${row#*|}
  there_and_back "$how" "$what"
  check "$what: ten of Right nudge the name as far as ten slow presses" same_plate "$how-right.png" presses-right.png
done

# Shift with the arrow nudges the title: slow chords, then quick ones, there and back each time.
chords Right 5
save_as chords-right.png
check "five slow Shift+Right nudge the title" not_same_plate chords-right.png base.png
chords Left 5
save_as chords-back.png
check "five slow Shift+Left bring the title back" same_plate chords-back.png base.png
quick_chords Right 5
save_as quick-chords-right.png
check "five quick Shift+Right chords nudge the title as far as slow ones, and not the name" \
  same_plate quick-chords-right.png chords-right.png
quick_chords Left 5
save_as quick-chords-back.png
check "five quick Shift+Left chords bring the title back" same_plate quick-chords-back.png base.png

close_and_finish
