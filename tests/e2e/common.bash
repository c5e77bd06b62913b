# common.bash - what every real-window test shares; sourced by the tests/e2e/*.sh scripts.
#
# The sourcing script calls `e2e_setup NAME "$@"` with the arguments QUELLITH MAKE_SAMPLES XCLOSE. That
# exits 77 (skipped) when there is no DISPLAY or a needed X tool is missing, makes a temporary working
# directory $WORK with the sample picture set and a runtime directory of its own (so the single-copy lock
# of a copy the user runs does not interfere), and installs an exit trap that ends every process started
# with `start_quellith` or `marked` (and whatever those started in turn) and removes $WORK. `check`
# reports one line per check and `finish` exits 0 only when every check passed. Every wait is bounded.

e2e_setup() {
  local name=$1
  shift
  if [ -z "${DISPLAY:-}" ]; then
    echo "skipped: no DISPLAY"
    exit 77
  fi
  if [ $# -ne 3 ]; then
    echo "usage: $name.sh QUELLITH MAKE_SAMPLES XCLOSE" >&2
    exit 2
  fi
  for tool in xdotool xwininfo import convert; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "skipped: $tool is not installed"
      exit 77
    fi
  done
  QUELLITH=$(realpath "$1")
  MAKE_SAMPLES=$(realpath "$2")
  XCLOSE=$(realpath "$3")
  XGRAB="$(dirname "$XCLOSE")/xgrab"  # the build's other X helper, made beside xclose
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/quellith-$name.XXXXXX")
  export XDG_RUNTIME_DIR="$WORK/run"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  # No session bus but one the test starts itself: with none reachable, the program's libraries would
  # have one launched for the X display (dbus-x11), which would outlive the test.
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/no-session-bus"
  trap e2e_cleanup EXIT
  trap 'exit 1' INT TERM
  cd "$WORK" || exit 1
  "$MAKE_SAMPLES" "$WORK" 30 >"$WORK/make_samples.log" 2>&1
  echo "note: make_samples exited $?, $(find "$WORK" -name '*.png' | wc -l) pictures"
}

STARTED_PIDS=""
e2e_cleanup() {
  # shellcheck disable=SC2086
  end_pids $STARTED_PIDS
  end_marked
  rm -rf "$WORK"
}

# end_pids PID... : asks each process to end, gives them 2 seconds together, then kills what is left.
end_pids() {
  local pids
  pids=$(for pid in "$@"; do kill -0 "$pid" 2>/dev/null && echo "$pid"; done)
  [ -n "$pids" ] || return 0
  # shellcheck disable=SC2086
  kill $pids 2>/dev/null
  for _ in $(seq 20); do
    pids=$(for pid in $pids; do alive "$pid" && echo "$pid"; done)
    [ -n "$pids" ] || return 0
    sleep 0.1
  done
  # shellcheck disable=SC2086
  kill -9 $pids 2>/dev/null
}

# marked COMMAND... : runs the command with this test's mark in its environment. Daemons started so hand
# the mark on to everything they start (a bus's services, an input method's engines), which may leave
# the daemon's own process tree; end_marked finds each of them by the mark and ends it by its pid.
marked() { E2E_MARK="$WORK" "$@"; }
marked_pids() {
  grep -lzxF "E2E_MARK=$WORK" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3
}
# shellcheck disable=SC2046
end_marked() { end_pids $(marked_pids); }

PASSED=0
FAILED=0
check() {  # check NAME COMMAND... : runs the command and reports one line
  local name=$1
  shift
  if "$@"; then
    echo "ok   $name"
    PASSED=$((PASSED + 1))
  else
    echo "FAIL $name"
    FAILED=$((FAILED + 1))
  fi
}
finish() {
  echo "$PASSED passed, $FAILED failed"
  [ "$FAILED" -eq 0 ]
  exit $?
}

# Every window with the name, mapped or not, so a hidden window of a second copy counts too.
window_count() { xdotool search --name '^Quellith$' 2>/dev/null | wc -l; }
# Running and not yet ended (a child that ended but is not reaped still answers kill -0).
alive() { ps -o stat= -p "$1" 2>/dev/null | grep -qv '^Z'; }

# start_quellith LOG [ENV-ARGUMENTS...] : starts the program in $WORK in the background, its environment
# changed as env(1) takes the arguments; sets QUELLITH_PID.
start_quellith() {
  local log=$1
  shift
  env "$@" "$QUELLITH" >"$log" 2>&1 &
  QUELLITH_PID=$!
  STARTED_PIDS="$QUELLITH_PID $STARTED_PIDS"
}

# find_window : waits for the visible window named Quellith; sets WID (empty when none came).
find_window() {
  WID=$(timeout 10 xdotool search --sync --onlyvisible --name '^Quellith$' 2>/dev/null | head -n 1)
}

# open_window : starts the program, waits for its window and focuses it, then lets the plate slide in
# over its first 45 passes; with no window it reports the program's output and finishes.
open_window() {
  start_quellith "$WORK/quellith.log"
  find_window
  check "the window appears" test -n "$WID"
  if [ -z "$WID" ]; then
    cat "$WORK/quellith.log"
    finish
  fi
  timeout 5 xdotool windowfocus --sync "$WID"
  sleep 1.5
}

# wait_exit PID SECONDS : waits for PID to end, at most SECONDS; sets EXIT_STATUS (empty on timeout).
EXIT_STATUS=""
wait_exit() {
  local pid=$1 limit=$(($2 * 20))
  EXIT_STATUS=""
  for _ in $(seq "$limit"); do
    if ! alive "$pid"; then
      wait "$pid"
      EXIT_STATUS=$?
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# wait_file PATH SECONDS : waits until PATH exists and is not empty.
wait_file() {
  local limit=$(($2 * 20))
  for _ in $(seq "$limit"); do
    [ -s "$1" ] && return 0
    sleep 0.05
  done
  return 1
}

# click X Y : a left click at (X, Y) of the window's client area, pressed and released as a hand
# would, with a short pause between.
click() {
  xdotool mousemove --window "$WID" "$1" "$2"
  sleep 0.1
  xdotool mousedown 1
  sleep 0.15
  xdotool mouseup 1
}

# hold_keys KEY... : presses each key for about 0.1 s, as a hand would: the program reads the key state
# once a pass, so a press and a release in the same instant could fall between two passes.
hold_keys() {
  for key in "$@"; do
    xdotool keydown "$key"
    sleep 0.1
    xdotool keyup "$key"
    sleep 0.05
  done
}

# type_name TEXT : clicks the name's box, types TEXT and ends the edit with Return, so that a nudge of
# the name shows in the saved plate.
type_name() {
  click 400 60
  sleep 0.3
  xdotool type --delay 100 "$1"
  sleep 0.3
  hold_keys Return
  sleep 0.5
}

# save_as FILE : clicks "Save" (the plate layout's) and moves the 1P_NamePlate.png it writes to FILE.
save_as() {
  rm -f 1P_NamePlate.png
  click 700 125
  wait_file 1P_NamePlate.png 5
  mv 1P_NamePlate.png "$1" 2>/dev/null
}
# same_plate A B, not_same_plate A B : the two saved plates are, or are not, the same file byte for byte.
same_plate() { cmp -s "$1" "$2"; }
not_same_plate() { ! cmp -s "$1" "$2"; }

# pixel FILE X Y : the pixel as ImageMagick prints it, e.g. srgba(12,34,56,1).
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info: 2>/dev/null; }

# close_quellith : asks the window to close and waits for the program to end; sets EXIT_STATUS.
close_quellith() {
  "$XCLOSE" "$WID"
  wait_exit "$QUELLITH_PID" 5
}
# close_and_finish : closes the window, checks that the program ends with status 0, and finishes.
close_and_finish() {
  close_quellith
  check "the program ends with status 0 (got ${EXIT_STATUS:-none})" test "${EXIT_STATUS:-x}" = "0"
  finish
}
