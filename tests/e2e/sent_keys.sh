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

# send KEY... : another client (xgrab) sends the window a press and a release of each key.
send() {
  timeout 10 "$XGRAB" send "$WID" "$@" >"$WORK/send.out" 2>&1
  check "another client sends $* ($(head -c 200 "$WORK/send.out"))" grep -qx sent "$WORK/send.out"
  sleep 0.3
}

type_name Abc
save_as base.png

send Right Right
save_as sent-right.png
check "Right sent by another client does not nudge the name" same_plate sent-right.png base.png

# With the background off, the plate is written on every pass.
rm -f 1P_NamePlate.png
send space
sleep 0.5
check "Space sent by another client does not switch the background off" test ! -e 1P_NamePlate.png

hold_keys Right
save_as nudged.png
check "the keyboard's own Right nudges the name" not_same_plate nudged.png sent-right.png

close_and_finish
