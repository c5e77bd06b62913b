# broken_pictures.sh - the real program with every picture broken as a failed copy leaves it: each one a
# 1 GiB file of zero bytes, then each one a PNG signature followed by 1 GiB of zero bytes (sparse files:
# no disk is used). Every picture is refused at once: the window comes up, a click on "Save" writes
# 1P_NamePlate.png (210x66, no picture in it) within the usual bounded waits, and a close ends the
# program with status 0.
#
# Usage: bash broken_pictures.sh QUELLITH MAKE_SAMPLES XCLOSE   (under the X server named by DISPLAY)
# Exits 77 (skipped) with no DISPLAY, 0 when every check passes, 1 otherwise.
set -u
# shellcheck source=common.bash
. "$(dirname "$0")/common.bash"
e2e_setup broken_pictures "$@"

mapfile -t PICTURES < <(find Graphs -name '*.png')
check "the picture set is there (${#PICTURES[@]} pictures)" test "${#PICTURES[@]}" -gt 20

# break_pictures HEAD : every picture becomes HEAD (printf format) followed by 1 GiB of zero bytes.
break_pictures() {
  local picture
  for picture in "${PICTURES[@]}"; do
    # shellcheck disable=SC2059
    printf "$1" >"$picture"
    truncate -s +1G "$picture"
  done
}

# save_once WHAT : starts the program, clicks Save and checks the plate it writes; then closes it.
save_once() {
  rm -f 1P_NamePlate.png
  local started=$EPOCHREALTIME
  open_window
  save_plate 1P_NamePlate.png 1P_NamePlate.png
  local took
  took=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
  [ -s 1P_NamePlate.png ] && echo "note: $1: the plate was written ${took} s after the start"
  check "$1: a click on Save writes 1P_NamePlate.png" test -s 1P_NamePlate.png
  check "$1: it is 210x66 (got $(identify -format '%wx%h' 1P_NamePlate.png 2>/dev/null))" \
    test "$(identify -format '%wx%h' 1P_NamePlate.png 2>/dev/null)" = "210x66"
  close_quellith
  check "$1: the program ends with status 0 (got ${EXIT_STATUS:-none})" test "${EXIT_STATUS:-x}" = "0"
}

break_pictures ''
check "each picture is 1 GiB of zeros" test "$(stat -c %s "${PICTURES[0]}")" -eq $((1 << 30))
save_once "1 GiB of zeros"

break_pictures '\211PNG\r\n\032\n'
check "each picture is a PNG signature and 1 GiB of zeros" \
  test "$(head -c 8 "${PICTURES[0]}" | od -An -tx1 | tr -d ' ')" = "89504e470d0a1a0a"
save_once "a PNG signature and 1 GiB of zeros"

finish
