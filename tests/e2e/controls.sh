# controls.sh - the real program's controls change what is saved: design button 3 gives design 3's
# plate, "O N / O F F" slides the rank badge onto it, "Full" makes "Save" write 1P_NamePlateFull.png at
# 280x79 with the first player's number, and "P" with design 5 gives the second player's plate.
#
# Usage: bash controls.sh QUELLITH MAKE_SAMPLES XCLOSE   (under the X server named by DISPLAY)
# Exits 77 (skipped) with no DISPLAY, 0 when every check passes, 1 otherwise.
set -u
# shellcheck source=common.bash
. "$(dirname "$0")/common.bash"
e2e_setup controls "$@"

open_window

# save FILE : clicks "Save" and waits for FILE, the plate file of the layout shown.
save() { save_plate "$1" "$1"; }
# same_pixel A B X Y : the two pictures have the same pixel at (X, Y).
same_pixel() { test "$(pixel "$1" "$3" "$4")" = "$(pixel "$2" "$3" "$4")"; }

# A point of the plate that no badge, number or text covers: the saved plate shows the picture's pixel.
PX=180
PY=40
G=Graphs

click 340 115  # design 3
frames 60      # the plate slides in again from -50
save 1P_NamePlate.png
check "design 3's plate is saved ($(pixel 1P_NamePlate.png $PX $PY))" same_pixel 1P_NamePlate.png $G/NamePlate_3.png $PX $PY
check "it is not design 1's" test "$(pixel $G/NamePlate_1.png $PX $PY)" != "$(pixel 1P_NamePlate.png $PX $PY)"
cp 1P_NamePlate.png without-badge.png

click 668 62  # O N / O F F
frames 200    # the badge slides in for about 170 passes
save 1P_NamePlate.png
# The rank badge sits centred at (35, 45) of the plate; its seat spans the plate's left end.
check "the badge is on the plate ($(pixel without-badge.png 35 45) became $(pixel 1P_NamePlate.png 35 45))" \
  test "$(pixel without-badge.png 35 45)" != "$(pixel 1P_NamePlate.png 35 45)"
check "the rest of the plate is unchanged" same_pixel 1P_NamePlate.png without-badge.png $PX $PY
click 668 62  # off again
frames 200

click 300 42  # Full
frames 60
save 1P_NamePlateFull.png
check "Full writes 1P_NamePlateFull.png" test -s 1P_NamePlateFull.png
check "it is 280x79 (got $(identify -format '%wx%h' 1P_NamePlateFull.png 2>/dev/null))" \
  test "$(identify -format '%wx%h' 1P_NamePlateFull.png 2>/dev/null)" = "280x79"
check "it shows design 3's Full plate" same_pixel 1P_NamePlateFull.png $G/NamePlateFull_3.png 250 $PY
check "it shows the first player's number ($(pixel 1P_NamePlateFull.png 20 12))" \
  same_pixel 1P_NamePlateFull.png $G/NamePlateNumber_0.png 20 12
click 300 42  # back to the normal layout
frames 60

click 600 115  # design 5
click 568 62   # P
frames 60
save 1P_NamePlate.png
check "P with design 5 saves the second player's plate ($(pixel 1P_NamePlate.png $PX $PY))" \
  same_pixel 1P_NamePlate.png $G/NamePlate_5_2P.png $PX $PY
check "not the first player's" test "$(pixel $G/NamePlate_5.png $PX $PY)" != "$(pixel 1P_NamePlate.png $PX $PY)"

close_and_finish
