# sent_keys.sh - key events that another client makes up and sends to the editor's window (XSendEvent,
# as a program that types for the user does) are not the keyboard's and do not act: sent Right does not
# nudge the name, sent Space does not switch the background off. The keyboard's own Right acts all the
# same afterwards, so the window was listening to the keys all along.
#
# Usage: bash sent_keys.sh QUELLITH MAKE_SAMPLES XCLOSE   (under the X server named by DISPLAY)
# Exits 77 (skipped) with no DISPLAY, 0 when every check passes, 1 otherwise.
set -u
# shellcheck source=common.bash
. "$(dirname "$0")/common.bash"
e2e_setup sent_keys "$@"

open_window

# send KEY... : another client (xgrab) sends the window a press and a release of each key; a save
# after it is seen after them.
send() {
  timeout "$E2E_DEADLINE" "$XGRAB" send "$WID" "$@" >"$WORK/send.out" 2>&1
  check "another client sends $* ($(head -c 200 "$WORK/send.out"))" grep -qx sent "$WORK/send.out"
}

type_name Abc
save_as base.png

send Right Right
save_as sent-right.png
check "Right sent by another client does not nudge the name" same_plate sent-right.png base.png

# The save after the sent Space is seen after it; the window shows whether the background went off.
send space
save_as sent-space.png
check "Space sent by another client does not switch the background off" background_on

hold_keys Right
save_as nudged.png
check "the keyboard's own Right nudges the name" not_same_plate nudged.png sent-right.png

close_and_finish
