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


# grab KIND : starts the other program's grab (xgrab) and waits until it holds; sets GRAB_FD and GRAB_PID.
grab() {
  serve grab "$XGRAB" "$1"
  GRAB_FD=$SERVED_FD GRAB_PID=$SERVED_PID
  wait_until said grab held
  check "the other program's $1 grab holds ($(tr "\n" " " <"$WORK/grab.out"))" said grab held
}
# let_go : tells the other program to let its grab go, and waits until it has.
let_go() {
  echo go >&"$GRAB_FD"
  exec {GRAB_FD}>&-
  wait_until said grab released
  check "the other program lets its grab go ($(tr "\n" " " <"$WORK/grab.out"))" said grab released
}

type_name Abc
save_as base.png

# ---- shortcuts another client grabbed: the keys go to it, never to the editor ----
grab keys
chord super Right 0.5
save_as super-right.png
check "Super+Right, grabbed by another client, does not nudge the name" same_plate super-right.png base.png
chord super Left 0.5
save_as super-left.png
check "Super+Left, grabbed by another client, does not nudge the name" same_plate super-left.png super-right.png
# In an edit (which starts empty, so the name is typed again) a grabbed key stays the other client's.
click 400 60
chord super Right 0.5
xdotool type "Abc"
xdotool key Return
save_as in-edit.png
check "in an edit, Super+Right grabbed by another client does not nudge the name" \
  same_plate in-edit.png super-left.png
let_go

# ---- another client holds the whole keyboard ----
grab keyboard
hold_keys space Right
chord space 0.5
save_as in-grab.png
check "while another client holds the keyboard, Space does not switch the background off" background_on
# Space pressed for the other client and still held as its grab ends, long enough to repeat: the
# editor is then sent its repeats, and the press was not the editor's all the same.
xdotool keydown space
let_go
sleep 1  # the key's hold, past the server's delay before it repeats
frames 2
xdotool keyup space
save_as after-grab.png
check "Space held from the grab into the editor does not switch the background off" background_on
check "keys pressed while another client held the keyboard did not nudge the name" \
  same_plate after-grab.png in-edit.png

# ---- the grab over, the editor's keys act at once ----
chord Right 1  # long enough to repeat: the name moves once all the same
save_as nudged.png
check "after the grab, Right nudges the name" not_same_plate nudged.png after-grab.png
hold_keys Left
save_as back.png
check "and Left brings it back: Right held moved it once" same_plate back.png after-grab.png

close_and_finish
