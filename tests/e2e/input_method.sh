# input_method.sh - the real program under a real Japanese input method (IBus with the Anthy engine in
# hiragana mode, on a private session bus): keys reach the input method only while a text entry is being
# typed into, and what it composes stays with that entry.
#
# With no edit running, Space reaches the key state and switches the background off (the plate is then
# written on every pass). In an edit, the keys that the input method takes for itself still act on the
# editor: Space that converts a composition switches the background, and Left inside a composition
# nudges the name. Kana composed while no entry is typed into, or left unfinished in the title
# when design 5 ends its edit, do not turn up in the next edit. In an edit the input method works as it
# should: each sequence of held keys below, typed into the name box, saves the same plate as its text
# typed directly. (No conversion is committed: Anthy would learn it in the user's real home, which it
# takes from the password file and not from $HOME.)
#
# Usage: bash input_method.sh QUELLITH MAKE_SAMPLES XCLOSE   (under the X server named by DISPLAY)
# Exits 77 (skipped) with no DISPLAY, 0 when every check passes, 1 otherwise: also when the input method
# cannot be started (a package missing), with the reason.
set -u
# shellcheck source=common.bash
. "$(dirname "$0")/common.bash"
e2e_setup input_method "$@"

# name_typed FILE TEXT : an edit of the name with the text typed directly, Enter, then a save; the
# plate as the window shows it goes to FILE.shown.png.
name_typed() {
  type_name "$2"
  save_as "$1"
  shown_plate "$1.shown.png"
}
# The plate as the window shows it (with the grey background behind), in FILE; the name line shows
# there as it is typed.
shown_plate() { import -window "$WID" -crop 210x66+0+10 +repage "$1" 2>/dev/null; }

# ---- the plates to compare with: each text typed directly, before any input method runs ----
# (Typed into an edit that the input method serves, the first keys can reach it before it serves the
# edit, and a slow engine can lose them: the texts to compare with must not depend on it.)
open_window
name_typed typed.png "か"
TEXTS=("なまえか" "なま")
for i in "${!TEXTS[@]}"; do name_typed "text$i.png" "${TEXTS[$i]}"; done
name_typed na.png "な"
close_quellith

# ---- a private input method: HOME, XDG folders, session bus, IBus with Anthy ----
missing=""
for tool in dbus-daemon ibus-daemon ibus gsettings python3; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
[ -e /usr/share/ibus/component/anthy.xml ] || missing="$missing ibus-anthy"
# The Anthy engine is a python3 program; it runs the system python3, which needs its GObject bindings.
export PATH="/usr/bin:$PATH"
/usr/bin/python3 -c 'import gi; gi.require_version("IBus", "1.0"); from gi.repository import IBus' \
  >/dev/null 2>&1 || missing="$missing python3-gi/gir1.2-ibus-1.0"
check "the input method's programs are installed (missing:${missing:- nothing})" test -z "$missing"
[ -z "$missing" ] || finish

export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
export NO_AT_BRIDGE=1  # no accessibility bus for the engine's toolkit
BUS=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 2>"$WORK/dbus.log")
export DBUS_SESSION_BUS_ADDRESS=$(echo "$BUS" | sed -n 1p)
BUS_PID=$(echo "$BUS" | sed -n 2p)
STARTED_PIDS="$BUS_PID $STARTED_PIDS"
check "a private session bus runs" test -n "$DBUS_SESSION_BUS_ADDRESS" -a -n "$BUS_PID"
[ -n "$DBUS_SESSION_BUS_ADDRESS" ] || { cat "$WORK/dbus.log"; finish; }

export XMODIFIERS=@im=ibus SDL_IM_MODULE=ibus GTK_IM_MODULE=ibus
gsettings set org.freedesktop.ibus.engine.anthy.common input-mode 0  # hiragana
gsettings set org.freedesktop.ibus.general preload-engines "['anthy']"
# A child of this script (not daemonized), so that its pid is known; with its own X input method
# server, and neither panel nor emoji extension.
ibus-daemon --replace --xim --panel=disable --emoji-extension=disable >"$WORK/ibus.log" 2>&1 &
IBUS_PID=$!
STARTED_PIDS="$IBUS_PID $STARTED_PIDS"
# The daemon and the engine take a moment to come up: ask for the engine until IBus says it runs it.
anthy_runs() {
  timeout 10 ibus engine anthy >/dev/null 2>&1
  ENGINE=$(timeout 10 ibus engine 2>/dev/null)
  [ "$ENGINE" = anthy ]
}
ENGINE=""
wait_until anthy_runs
check "IBus runs the Anthy engine (got ${ENGINE:-nothing})" test "$ENGINE" = anthy
[ "$ENGINE" = anthy ] || { tail -n 20 "$WORK/ibus.log"; finish; }

# ---- the editor ----
open_window

# shows_plate FILE : the window shows the plate of FILE (as shown_plate took it).
shows_plate() {
  shown_plate "$WORK/now.png"
  test "$(compare -metric AE "$1" "$WORK/now.png" null: 2>&1)" = 0
}

# name_by_keys FILE WANT KEY... : an edit of the name with the keys held one by one, Return to end it,
# then a save. Unless WANT is "-", Return waits until the window shows the plate of the name typed
# directly (name_typed WANT), so that whatever the input method commits has arrived; should it never
# come, the plates compared differ.
name_by_keys() {
  local file=$1 want=$2
  shift 2
  click 400 60
  hold_keys "$@"
  [ "$want" = - ] || wait_until shows_plate "$want.shown.png"
  hold_keys Return
  save_as "$file"
}
# First of all the input method must compose in an edit, or the cases below would prove nothing. IBus
# gives the editor's input context its engine a moment after the first edit starts, and keys typed
# before that are taken as they are: the first edit is made again until the name it gives is か.
composes() {
  name_by_keys composed.png - k a Return
  same_plate composed.png typed.png
}
wait_until composes
check "in an edit, k a Return (and Return to end it) gives the name か" same_plate composed.png typed.png
same_plate composed.png typed.png || finish

# Each row: the keys held in the name box before the Return that ends the edit; they must give the
# text of the same row of TEXTS.
ROWS=(
  "n a m a e Return k a Return"  # Return confirms a composition and the edit goes on
  "k a Escape n a m a e BackSpace Return"  # Esc drops only the composition; Backspace works in it
)
for i in "${!ROWS[@]}"; do
  # shellcheck disable=SC2086
  name_by_keys "keys$i.png" "text$i.png" ${ROWS[$i]}
  check "in the name box, ${ROWS[$i]} (and Return to end it) gives the name ${TEXTS[$i]}" \
    same_plate "keys$i.png" "text$i.png"
done

# ---- no edit running: keys are the editor's ----
rm -f 1P_NamePlate.png
hold_keys space
wait_file 1P_NamePlate.png
check "with no edit running, Space switches the background off" test -s 1P_NamePlate.png
hold_keys space
wait_until background_on  # and no pass writes the plate from then on
rm -f 1P_NamePlate.png

hold_keys k a  # composed, if the input method were on, while no entry is typed into
name_by_keys after-kana.png na.png n a Return
check "kana typed while no edit runs do not reach the next edit" same_plate after-kana.png na.png

# A composition left in the title when design 5 ends its edit.
click 450 25  # the title box
hold_keys k a
click 600 115  # design 5: the title's edit ends
click 80 115   # back to design 1
frames 200     # the plate slides in again, and the name's line with it
name_by_keys after-title.png na.png n a Return
check "a composition left in the title does not reach the next edit" same_plate after-title.png na.png

# ---- in an edit: the keys the input method takes still reach the editor ----
# Escape three times leaves any edit below without committing: from a conversion back to the kana, the
# kana dropped, and then the edit cancelled (a spare Escape, with no edit running, does nothing).
leave_edit() { hold_keys Escape Escape Escape; }
name_by_keys empty.png -  # a plate with no name, for comparison
rm -f 1P_NamePlate.png

# Space while か is composed is the input method's (it converts), and the background switches all the
# same; Space again (the next candidate) switches it back.
click 400 60
hold_keys k a space
wait_file 1P_NamePlate.png
check "in an edit, Space that the input method converts with switches the background off" test -s 1P_NamePlate.png
hold_keys space
wait_until background_on
check "in an edit, Space again switches the background back on" background_on
leave_edit
save_as left.png
check "the edit left with Escape committed nothing" same_plate left.png empty.png

# Left twice inside the composition かな (the input method moves its own caret) nudges the name two
# pixels to the left; Right twice with no edit running brings it back.
click 400 60
hold_keys k a n a Left Left
leave_edit
name_by_keys nudged.png - n a Return
check "in an edit, Left pressed in a composition nudges the name" not_same_plate nudged.png na.png
hold_keys Right Right
save_as back.png
check "Right twice with no edit running nudges it back to where it was" same_plate back.png na.png

close_and_finish
