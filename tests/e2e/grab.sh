# grab.sh - keys that the X server delivers to another program do not act on the editor: neither the
# shortcuts another client grabs (Super+Left and Super+Right, grabbed on the root window as a window
# manager grabs its own) nor any key pressed while another client holds the whole keyboard (as a screen
# locker does while a password is typed). Once the grab ends the editor's own keys act again at once.
#
# With a name typed, each check saves the plate and compares it with the plate saved just before the
# step it checks: a nudge of the name, or the background switched off (the plate is then written on
# every pass), would show, and a step that undid the one before it (Super+Left after Super+Right) could
# not hide behind it.
#
# Usage: bash grab.sh QUELLITH MAKE_SAMPLES XCLOSE   (under the X server named by DISPLAY)
# Exits 77 (skipped) with no DISPLAY, 0 when every check passes, 1 otherwise.
set -u
# shellcheck source=common.bash
. "$(dirname "$0")/common.bash"
e2e_setup grab "$@"

open_window


# grab KIND SECONDS : starts the other program's grab (xgrab) and waits until it holds; sets GRAB_PID.
grab() {
  "$XGRAB" "$1" "$2" >"$WORK/grab.out" 2>&1 &
  GRAB_PID=$!
  STARTED_PIDS="$GRAB_PID $STARTED_PIDS"
  local i
  for i in $(seq 200); do
    grep -qx ready "$WORK/grab.out" 2>/dev/null && break
    sleep 0.05
  done
  check "the other program's $1 grab holds ($(head -c 200 "$WORK/grab.out"))" grep -qx ready "$WORK/grab.out"
}
# grab_ends : waits for the grab to be let go.
grab_ends() {
  wait_exit "$GRAB_PID" 15
  check "the other program lets its grab go (status ${EXIT_STATUS:-none})" test "${EXIT_STATUS:-x}" = 0
  sleep 0.2
}
# hold KEY... SECONDS : holds the keys down together for SECONDS (long enough for a key to repeat),
# then lets them go in the opposite order.
hold() {
  local n=$(($# - 1)) seconds=${!#} i
  local keys=("${@:1:n}")
  xdotool keydown "${keys[@]}"
  sleep "$seconds"
  for ((i = n - 1; i >= 0; i--)); do xdotool keyup "${keys[$i]}"; done
  sleep 0.2
}

type_name Abc
save_as base.png

# ---- shortcuts another client grabbed: the keys go to it, never to the editor ----
grab keys 12
hold super Right 0.5
save_as super-right.png
check "Super+Right, grabbed by another client, does not nudge the name" same_plate super-right.png base.png
hold super Left 0.5
save_as super-left.png
check "Super+Left, grabbed by another client, does not nudge the name" same_plate super-left.png super-right.png
# In an edit (which starts empty, so the name is typed again) a grabbed key stays the other client's.
click 400 60
sleep 0.3
hold super Right 0.5
xdotool type --delay 100 "Abc"
sleep 0.3
hold_keys Return
sleep 0.3
save_as in-edit.png
check "in an edit, Super+Right grabbed by another client does not nudge the name" \
  same_plate in-edit.png super-left.png
end_pids "$GRAB_PID"
wait_exit "$GRAB_PID" 5

# ---- another client holds the whole keyboard ----
grab keyboard 4
rm -f 1P_NamePlate.png
hold_keys space Right
hold space 0.5
sleep 0.5
check "while another client holds the keyboard, Space does not switch the background off" \
  test ! -e 1P_NamePlate.png
# Space pressed for the other client and still held as its grab ends: the editor is then sent its
# repeats, and the press was not the editor's all the same.
xdotool keydown space
grab_ends
sleep 0.6
xdotool keyup space
sleep 0.3
check "Space held from the grab into the editor does not switch the background off" test ! -e 1P_NamePlate.png
save_as after-grab.png
check "keys pressed while another client held the keyboard did not nudge the name" \
  same_plate after-grab.png in-edit.png

# ---- the grab over, the editor's keys act at once ----
hold Right 1  # long enough to repeat: the name moves once all the same
save_as nudged.png
check "after the grab, Right nudges the name" not_same_plate nudged.png after-grab.png
hold_keys Left
save_as back.png
check "and Left brings it back: Right held moved it once" same_plate back.png after-grab.png

close_and_finish
