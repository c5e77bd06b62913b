# common.bash - what every real-window test shares; sourced by the tests/e2e/*.sh scripts.
#
# The sourcing script calls `e2e_setup NAME "$@"` with the arguments QUELLITH MAKE_SAMPLES XCLOSE. That
# exits 77 (skipped) when there is no DISPLAY or a needed X tool is missing, makes a temporary working
# directory $WORK with the sample picture set and a runtime directory of its own (so the single-copy lock
# of a copy the user runs does not interfere), and marks every program the test starts from then on with
# E2E_MARK=$WORK in its environment, which the programs hand on to whatever they start. An exit trap ends
# every marked process and removes $WORK; a watchdog in a session of its own does the same once the
# test's process is gone, should it be killed (as CTest kills a test at its time limit) and run no trap.
# `check` reports one line per check and `finish` exits 0 only when every check passed.
#
# Every wait is for something the test can see: a file written, a window mapped, frames drawn, a
# helper's word. Each is bounded by E2E_DEADLINE seconds, which only a failing test reaches.
E2E_DEADLINE=${E2E_DEADLINE:-30}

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
  local helpers
  helpers=$(dirname "$XCLOSE")  # the build's other X helpers are made beside xclose
  XGRAB="$helpers/xgrab" XFRAMES="$helpers/xframes" XKEYMAP="$helpers/xkeymap"
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/quellith-$name.XXXXXX")
  start_watchdog
  export E2E_MARK="$WORK"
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
  end_marked "$WORK"
  rm -rf "$WORK"
}

# start_watchdog : starts, in a session of its own and unmarked, a process that waits for this test's
# process to end and then ends everything marked with $WORK and removes $WORK. After a normal exit the
# trap has done so already and it finds nothing. It is started from a subshell that ends at once, so it
# is no longer this test's descendant: CTest, at a test's time limit, kills every process below the
# test, a session of its own or not.
start_watchdog() {
  (env -u E2E_MARK setsid bash -c '
    . "$1"
    while kill -0 "$2" 2>/dev/null; do sleep 0.5; done
    end_marked "$3"
    rm -rf "$3"' watchdog "${BASH_SOURCE[0]}" "$$" "$WORK" </dev/null >/dev/null 2>&1 &)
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

# marked_pids WORK, end_marked WORK : the processes that carry the mark of the test working in WORK,
# found by their environment wherever they went (a daemon that forked away, a bus's services, an input
# method's engines), and ending each of them by its pid. The test's own shell carries no mark in its
# environment: it was started before the mark was set.
marked_pids() {
  grep -lzxF "E2E_MARK=$1" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3
}
# shellcheck disable=SC2046
end_marked() { end_pids $(marked_pids "$1"); }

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

# wait_until COMMAND... : runs the command every 0.05 s until it succeeds; false when E2E_DEADLINE
# seconds go by first.
wait_until() {
  local deadline=$((SECONDS + E2E_DEADLINE))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# Every window with the name, mapped or not, so a hidden window of a second copy counts too.
window_count() { xdotool search --name '^Quellith$' 2>/dev/null | wc -l; }
# Running and not yet ended (a child that ended but is not reaped still answers kill -0).
alive() { ps -o stat= -p "$1" 2>/dev/null | grep -qv '^Z'; }
ended() { ! alive "$1"; }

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
  WID=$(timeout "$E2E_DEADLINE" xdotool search --sync --onlyvisible --name '^Quellith$' 2>/dev/null | head -n 1)
}

# frames COUNT : waits until the window has drawn COUNT more frames. The program draws one a pass, and
# reads the keys at the start of a pass and the pointer at its end, so two frames drawn after an input
# mean a pass has taken it in.
frames() { "$XFRAMES" "$WID" "$1" "$E2E_DEADLINE"; }

# open_window : starts the program, waits for its window and focuses it, then lets the plate come to
# rest: it slides in from -100 over about 45 passes, and the lines drawn on it reach their final pixel
# once the slide is below a float's last place at them, after about 170; with no window it reports the
# program's output and finishes.
open_window() {
  start_quellith "$WORK/quellith.log"
  find_window
  check "the window appears" test -n "$WID"
  if [ -z "$WID" ]; then
    cat "$WORK/quellith.log"
    finish
  fi
  timeout "$E2E_DEADLINE" xdotool windowfocus --sync "$WID"
  frames 200
}

# wait_exit PID : waits for PID to end; sets EXIT_STATUS (empty when it did not end).
EXIT_STATUS=""
wait_exit() {
  EXIT_STATUS=""
  wait_until ended "$1" || return 1
  { wait "$1"; } 2>/dev/null  # a killed child's status, without the shell's word on it
  EXIT_STATUS=$?
}

# wait_file PATH : waits until PATH exists and is not empty.
wait_file() { wait_until test -s "$1"; }

# click X Y : a left click at (X, Y) of the window's client area: the button is held until a pass has
# seen it down, and let go until a pass has seen it up (the program reads the pointer once a pass).
click() {
  xdotool mousemove --window "$WID" "$1" "$2" mousedown 1
  frames 3
  xdotool mouseup 1
  frames 3
}

# hold_keys KEY... : presses each key for about 0.1 s, as a hand would, and lets it go; each press and
# each release is seen by a pass before the next (the program reads the key state once a pass).
hold_keys() {
  local key
  for key in "$@"; do
    xdotool keydown "$key"
    sleep 0.1
    frames 2
    xdotool keyup "$key"
    frames 2
  done
}

# chord KEY... SECONDS : holds the keys down together for SECONDS, then lets them go in the opposite
# order; the keys held together, and then their release, are seen by a pass.
chord() {
  local n=$(($# - 1)) seconds=${!#} i
  local keys=("${@:1:n}")
  xdotool keydown "${keys[@]}"
  sleep "$seconds"
  frames 2
  for ((i = n - 1; i >= 0; i--)); do xdotool keyup "${keys[$i]}"; done
  frames 2
}

# serve NAME COMMAND... : starts a helper that waits for its word on standard input: a pipe from this
# script, which ends when the script ends however it ends. Its output goes to $WORK/NAME.out; sets
# SERVED_FD (write a line, or close it, to give the word) and SERVED_PID.
serve() {
  local name=$1
  shift
  exec {SERVED_FD}> >(exec "$@" >"$WORK/$name.out" 2>&1)
  SERVED_PID=$!
}
# said NAME WORD : the helper NAME has printed the line WORD.
said() { grep -qx "$2" "$WORK/$1.out" 2>/dev/null; }

# type_into X Y TEXT : clicks the entry box at (X, Y), types TEXT and ends the edit with Return. The
# characters that no key gives are put onto spare keys first (xkeymap) and kept there until the test
# ends: with the key map changed for each character as it is typed, a program that takes in its key
# events late reads them under the map already changed back, and loses the character.
type_into() {
  serve keymap env -u E2E_MARK "$XKEYMAP" "$3"  # unmarked: it puts the map back by itself at the end
  wait_until said keymap mapped
  click "$1" "$2"
  xdotool type "$3"
  xdotool key Return
}
# type_name TEXT, type_title TEXT : types TEXT into the name's box, or the title's.
type_name() { type_into 400 60 "$1"; }
type_title() { type_into 450 25 "$1"; }

# save_as FILE : clicks "Save" (the plate layout's), the button held until 1P_NamePlate.png is written,
# and moves the plate to FILE. The click is seen after every key pressed before it, so the plate shows
# what those keys did.
save_as() { save_plate 1P_NamePlate.png "$1"; }
# save_plate WRITTEN FILE : the same for the plate file WRITTEN (the Full layout's, 1P_NamePlateFull.png).
save_plate() {
  rm -f "$1"
  xdotool mousemove --window "$WID" 700 125 mousedown 1
  wait_file "$1"
  xdotool mouseup 1
  frames 3
  [ "$1" = "$2" ] || mv "$1" "$2" 2>/dev/null
}
# same_plate A B, not_same_plate A B : the two saved plates are, or are not, the same file byte for byte.
same_plate() { cmp -s "$1" "$2"; }
not_same_plate() { ! cmp -s "$1" "$2"; }

# pixel FILE X Y : the pixel as ImageMagick prints it, e.g. srgba(12,34,56,1).
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info: 2>/dev/null; }
# window_pixel X Y : the pixel that the window shows at (X, Y), e.g. srgb(200,200,200).
window_pixel() {
  import -window "$WID" -crop "1x1+$1+$2" +repage png:- 2>/dev/null |
    convert - -format '%[fx:int(255*r+0.5)],%[fx:int(255*g+0.5)],%[fx:int(255*b+0.5)]' info: 2>/dev/null
}
# background_on : the window shows the grey background (switched off, the cleared buffer shows black).
background_on() { test "$(window_pixel 250 80)" = "200,200,200"; }

# close_quellith : asks the window to close and waits for the program to end; sets EXIT_STATUS.
close_quellith() {
  "$XCLOSE" "$WID"
  wait_exit "$QUELLITH_PID"
}
# close_and_finish : closes the window, checks that the program ends with status 0, and finishes.
close_and_finish() {
  close_quellith
  check "the program ends with status 0 (got ${EXIT_STATUS:-none})" test "${EXIT_STATUS:-x}" = "0"
  finish
}
