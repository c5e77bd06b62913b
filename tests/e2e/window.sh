# window.sh - the real program in a real X window: it opens one 740x160 window named "Quellith", a
# second copy ends at once with status 0 and no second window, and a close request ends the program
# with status 0.
#
# Usage: bash window.sh QUELLITH MAKE_SAMPLES XCLOSE   (under the X server named by DISPLAY)
# Exits 77 (skipped) with no DISPLAY, 0 when every check passes, 1 otherwise. Every process it starts is
# ended by the exit trap, and every wait is bounded. Everything it writes (logs, the screenshot of the
# screen with the window on it) lives in one temporary directory, removed at the end.
set -u
# shellcheck source=common.bash
. "$(dirname "$0")/common.bash"
e2e_setup window "$@"

# ---- the first copy opens its window ----
start_quellith "$WORK/first.log"
FIRST_PID=$QUELLITH_PID
find_window
check "a window named Quellith appears" test -n "$WID"
if [ -z "$WID" ]; then
  cat "$WORK/first.log"
  finish
fi

client_size() {
  xwininfo -id "$WID" | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w "x" h }'
}
SIZE=$(client_size)
check "its client area is 740x160 (got $SIZE)" test "$SIZE" = "740x160"

check "it takes the input focus" timeout 5 xdotool windowfocus --sync "$WID"

# ---- a second copy ends at once, leaving the first alone ----
start_quellith "$WORK/second.log"
SECOND_PID=$QUELLITH_PID
wait_exit "$SECOND_PID" 3
check "a second copy ends within 3 seconds" test -n "$EXIT_STATUS"
check "the second copy's status is 0 (got ${EXIT_STATUS:-none})" test "${EXIT_STATUS:-x}" = "0"
check "exactly one Quellith window exists" test "$(window_count)" -eq 1
check "the first copy still runs" alive "$FIRST_PID"

import -window root "$WORK/screen.png" 2>/dev/null
check "a screenshot was taken" test -s "$WORK/screen.png"

# ---- a close request ends the program cleanly ----
QUELLITH_PID=$FIRST_PID
close_quellith
check "the program ends within 5 seconds of a close" test -n "$EXIT_STATUS"
check "its status is 0 (got ${EXIT_STATUS:-none})" test "${EXIT_STATUS:-x}" = "0"
check "no Quellith window is left" test "$(window_count)" -eq 0

finish
