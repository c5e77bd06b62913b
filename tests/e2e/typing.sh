# typing.sh - the real program takes a typed name: a click into the name's entry box, a name typed by
# the X server's keyboard (ASCII and Japanese), Enter, and a click on "Save" write a plate that shows
# the name where the name line stands, and nothing else changed.
#
# Usage: bash typing.sh QUELLITH MAKE_SAMPLES XCLOSE   (under the X server named by DISPLAY)
# Exits 77 (skipped) with no DISPLAY, 0 when every check passes, 1 otherwise.
set -u
# shellcheck source=common.bash
. "$(dirname "$0")/common.bash"
e2e_setup typing "$@"

open_window

save_as blank.png  # a plate with no name, for comparison

type_name "Ken名前"  # the characters that no key gives are put onto spare keys for it
save_plate 1P_NamePlate.png 1P_NamePlate.png
check "a click on Save writes 1P_NamePlate.png" test -s 1P_NamePlate.png

# Where the two plates differ: the bounding box of the changed pixels, as WxH+X+Y.
BOX=$(convert blank.png 1P_NamePlate.png -alpha off -compose difference -composite -threshold 0 -trim \
  -format '%wx%h+%X+%Y' info: 2>/dev/null)
echo "note: the name changed the box $BOX"
read -r W H X Y < <(echo "$BOX" | sed 's/[x+]/ /g')
# "Ken名前" is 7 bytes: drawn unscaled, centred on x 85 of the plate (90 less half its width, and the
# name's shift of -5 with no badge), its cell's top at y 41 of the window, y 31 of the saved plate, and
# its 3-pixel black edge around it.
CENTRE=$((X + W / 2))
check "the name is centred near x 85 (centre $CENTRE)" test "$CENTRE" -ge 80 -a "$CENTRE" -le 90
check "the name is about 7 characters wide (width $W)" test "$W" -ge 55 -a "$W" -le 90
check "the name lies on the name line, y 28 to 56 (top $Y, height $H)" test "$Y" -ge 27 -a $((Y + H)) -le 57

close_and_finish
