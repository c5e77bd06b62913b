# window.sh - the real program in a real X window: it opens one 740x160 window named "Quellith", a
# second copy ends at once with status 0 and no second window, and a close request ends the program
# with status 0.
#
# Usage: bash window.sh QUELLITH MAKE_SAMPLES XCLOSE   (under the X server named by DISPLAY)
# Exits 77 (skipped) with no DISPLAY, 0 when every check passes, 1 otherwise. Every process it starts is
# ended by the exit trap, and every wait is bounded. Everything it writes (logs, the screenshot of the
# screen with the window on it) lives in one temporary directory, removed at the end.
set -u

if [ -z "${DISPLAY:-}" ]; then
  echo "skipped: no DISPLAY"
  exit 77
fi
if [ $# -ne 3 ]; then
  echo "usage: window.sh QUELLITH MAKE_SAMPLES XCLOSE" >&2
  exit 2
fi
for tool in xdotool xwininfo import; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

QUELLITH=$(realpath "$1")
MAKE_SAMPLES=$(realpath "$2")
XCLOSE=$(realpath "$3")

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quellith-window.XXXXXX")
# A runtime directory of our own, so the single-copy lock of a copy the user is running does not
# interfere with the test (and ours does not interfere with theirs).
export XDG_RUNTIME_DIR="$WORK/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

FIRST_PID=""
SECOND_PID=""
cleanup() {
  for pid in $SECOND_PID $FIRST_PID; do
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null
      for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null
    fi
  done
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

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

# ---- a working directory with a small picture set ----
cd "$WORK" || exit 1
"$MAKE_SAMPLES" "$WORK" 30 >"$WORK/make_samples.log" 2>&1
echo "note: make_samples exited $?, $(find "$WORK" -name '*.png' | wc -l) pictures"

# ---- the first copy opens its window ----
"$QUELLITH" >"$WORK/first.log" 2>&1 &
FIRST_PID=$!
WID=$(timeout 10 xdotool search --sync --onlyvisible --name '^Quellith$' 2>/dev/null | head -n 1)
check "a window named Quellith appears" test -n "$WID"
if [ -z "$WID" ]; then
  cat "$WORK/first.log"
  finish
fi

client_size() {
  xwininfo -id "$WID" | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w "x" h }'
}
SIZE=$(client_size)
check "its client area is 740x160 (got $SIZE)" test "$SIZE" = "740x160"

check "it takes the input focus" timeout 5 xdotool windowfocus --sync "$WID"

# ---- a second copy ends at once, leaving the first alone ----
"$QUELLITH" >"$WORK/second.log" 2>&1 &
SECOND_PID=$!
wait_exit "$SECOND_PID" 3
check "a second copy ends within 3 seconds" test -n "$EXIT_STATUS"
check "the second copy's status is 0 (got ${EXIT_STATUS:-none})" test "${EXIT_STATUS:-x}" = "0"
[ -n "$EXIT_STATUS" ] && SECOND_PID=""
check "exactly one Quellith window exists" test "$(window_count)" -eq 1
check "the first copy still runs" alive "$FIRST_PID"

import -window root "$WORK/screen.png" 2>/dev/null
check "a screenshot was taken" test -s "$WORK/screen.png"

# ---- a close request ends the program cleanly ----
"$XCLOSE" "$WID"
wait_exit "$FIRST_PID" 5
check "the program ends within 5 seconds of a close" test -n "$EXIT_STATUS"
check "its status is 0 (got ${EXIT_STATUS:-none})" test "${EXIT_STATUS:-x}" = "0"
[ -n "$EXIT_STATUS" ] && FIRST_PID=""
check "no Quellith window is left" test "$(window_count)" -eq 0

finish
