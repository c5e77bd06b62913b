# save.sh - the real program saves the plate: a press and a release on "Save" write 1P_NamePlate.png
# in the working directory, 210x66 RGBA, the plate on a transparent background with no grey box.
#
# Usage: bash save.sh QUELLITH MAKE_SAMPLES XCLOSE   (under the X server named by DISPLAY)
# Exits 77 (skipped) with no DISPLAY, 0 when every check passes, 1 otherwise.
set -u
# shellcheck source=common.bash
. "$(dirname "$0")/common.bash"
e2e_setup save "$@"

open_window

check "nothing is saved before the click" test ! -e 1P_NamePlate.png
save_plate 1P_NamePlate.png 1P_NamePlate.png
check "a click on Save writes 1P_NamePlate.png" test -s 1P_NamePlate.png
check "it is 210x66 (got $(identify -format '%wx%h' 1P_NamePlate.png 2>/dev/null))" \
  test "$(identify -format '%wx%h' 1P_NamePlate.png 2>/dev/null)" = "210x66"
check "it has an alpha channel ($(identify -format '%[channels]' 1P_NamePlate.png 2>/dev/null))" \
  test "$(identify -format '%[channels]' 1P_NamePlate.png 2>/dev/null)" = "srgba"
# Outside the plate's rounded corner nothing is drawn: transparent, where the window shows grey.
check "the corner outside the plate is transparent ($(pixel 1P_NamePlate.png 0 0))" \
  test "$(pixel 1P_NamePlate.png 0 0)" = "srgba(0,0,0,0)"
# The plate at rest covers the picture: a point of its top band is the plate picture's own pixel.
WANT=$(pixel Graphs/NamePlate_1.png 150 3)
check "the plate picture is reproduced ($(pixel 1P_NamePlate.png 150 3) = $WANT)" \
  test "$(pixel 1P_NamePlate.png 150 3)" = "$WANT"
check "no temporary file is left" test -z "$(find . -maxdepth 1 -name '.*' ! -name . | head -n 1)"

close_and_finish
