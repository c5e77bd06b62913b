# repaint.sh - a covered window is painted again while it is inactive: another window (xmessage) is put
# over the editor and takes the focus, then goes away, leaving the editor inactive. No window manager or
# compositor redraws what it covered, so the program must: its pixels are back on the screen. Passes
# still hold while it is inactive: with the grey background switched off the plate is written on every
# pass, and not once while the editor is inactive.
#
# Usage: bash repaint.sh QUELLITH MAKE_SAMPLES XCLOSE   (under the X server named by DISPLAY)
# Exits 77 (skipped) with no DISPLAY, 0 when every check passes, 1 otherwise.
set -u
# shellcheck source=common.bash
. "$(dirname "$0")/common.bash"
e2e_setup repaint "$@"
if ! command -v xmessage >/dev/null 2>&1; then
  check "xmessage (x11-utils) is installed" false
  finish
fi

open_window
eval "$(xdotool getwindowgeometry --shell "$WID")"  # X, Y, WIDTH, HEIGHT of the editor on the screen
AREA="${WIDTH}x${HEIGHT}+$X+$Y"

# The editor's area of the screen, in FILE.
shoot() {
  import -window root "$WORK/screen.png" 2>/dev/null
  convert "$WORK/screen.png" -crop "$AREA" +repage "$1" 2>/dev/null
}
# How many pixels of the two pictures differ by more than a trace (a backing still easing by one level).
differing() { compare -metric AE -fuzz 5% "$1" "$2" null: 2>&1; }

hold_keys space  # background off: from now on every pass writes the plate
wait_file 1P_NamePlate.png
check "with the background off the plate is written" test -s 1P_NamePlate.png
frames 3
shoot before.png

# cover : puts another window (xmessage) over the editor and gives it the focus, checks that the
# editor's pixels are hidden, then closes it and waits for the editor's pixels to come back (no window
# manager or compositor redraws what it covered; the program must). Its checks are named by $1.
cover() {
  xmessage -title quellith-cover -geometry "$AREA" -bg white -fg black "covering the editor" \
    >"$WORK/xmessage.log" 2>&1 &
  COVER_PID=$!
  STARTED_PIDS="$COVER_PID $STARTED_PIDS"
  COVER=$(timeout "$E2E_DEADLINE" xdotool search --sync --onlyvisible --name '^quellith-cover$' 2>/dev/null | head -n 1)
  check "$1: a window covers the editor" test -n "$COVER"
  [ -n "$COVER" ] || finish
  timeout "$E2E_DEADLINE" xdotool windowfocus --sync "$COVER"
  check "$1: the cover has the focus" test "$(xdotool getwindowfocus 2>/dev/null)" = "$COVER"
  wait_until covered
  check "$1: the editor's pixels are hidden ($(differing before.png "$WORK/covered.png") differ)" \
    test "$(differing before.png "$WORK/covered.png")" -gt 10000
  kill "$COVER_PID"
  wait "$COVER_PID" 2>/dev/null
  check "$1: the editor is still inactive" test "$(xdotool getwindowfocus 2>/dev/null)" != "$WID"
  wait_until uncovered
  check "$1: the editor's pixels are back ($(differing before.png "$WORK/after.png") differ)" \
    test "$(differing before.png "$WORK/after.png")" = 0
}
covered() {
  shoot "$WORK/covered.png"
  [ "$(differing before.png "$WORK/covered.png")" -gt 10000 ]
}
uncovered() {
  shoot "$WORK/after.png"
  [ "$(differing before.png "$WORK/after.png")" = 0 ]
}

# The first cover takes the focus: the editor is inactive once it has painted itself again after it
# (it took in the focus's leaving first). From then on no pass may run: the plate, removed, must not
# come back while a second cover comes and goes, which the editor answers by painting itself again.
cover "first cover"
rm -f 1P_NamePlate.png
cover "second cover"
check "no pass runs while the editor is inactive" test ! -e 1P_NamePlate.png

# Given the focus again, the passes go on.
timeout "$E2E_DEADLINE" xdotool windowfocus --sync "$WID"
wait_file 1P_NamePlate.png
check "active again, the passes go on" test -s 1P_NamePlate.png

close_and_finish
