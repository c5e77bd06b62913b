# window.sh - the real program in a real X window: it opens one 740x160 window named "Quellith", a
# second copy ends at once with status 0 and no second window, a close request ends the program with
# status 0, and of two copies started at the same instant exactly one runs.
#
# Usage: bash window.sh QUELLITH MAKE_SAMPLES XCLOSE   (under the X server named by DISPLAY)
# Exits 77 (skipped) with no DISPLAY, 0 when every check passes, 1 otherwise. Every process it starts is
# ended by the exit trap, and every wait is bounded. Everything it writes (logs, the screenshot of the
# screen with the window on it) lives in one temporary directory, removed at the end.
set -u
# shellcheck source=common.bash
. "$(dirname "$0")/common.bash"
e2e_setup window "$@"

# ---- the first copy opens its window ----
start_quellith "$WORK/first.log"
FIRST_PID=$QUELLITH_PID
find_window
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

check "it takes the input focus" timeout "$E2E_DEADLINE" xdotool windowfocus --sync "$WID"

# ---- a second copy ends at once, leaving the first alone ----
start_quellith "$WORK/second.log"
SECOND_PID=$QUELLITH_PID
wait_exit "$SECOND_PID"
check "a second copy ends" test -n "$EXIT_STATUS"
check "the second copy's status is 0 (got ${EXIT_STATUS:-none})" test "${EXIT_STATUS:-x}" = "0"
check "exactly one Quellith window exists" test "$(window_count)" -eq 1
check "the first copy still runs" alive "$FIRST_PID"

import -window root "$WORK/screen.png" 2>/dev/null
check "a screenshot was taken" test -s "$WORK/screen.png"

# ---- a close request ends the program cleanly ----
QUELLITH_PID=$FIRST_PID
close_quellith
check "the program ends after a close" test -n "$EXIT_STATUS"
check "its status is 0 (got ${EXIT_STATUS:-none})" test "${EXIT_STATUS:-x}" = "0"
check "no Quellith window is left" test "$(window_count)" -eq 0

# ---- copies started at the same instant: exactly one runs ----
# As an ordinary user (nobody, when the test runs as root, whom no permission refuses), under a umask
# that leaves what is made without its owner's bits, with no runtime folder: the lock then lives in the
# temporary folder, made by whichever copy comes first. The copies wait on one FIFO, which this script
# holds open, and are let go together once both have it open; a few trials, each with nothing of the
# lock there yet.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod 755 "$WORK"
fi
# Both copies have the FIFO open, and are about to read it.
both_waiting() {
  local pid
  for pid in $RACE_PIDS; do
    [ "$(readlink "/proc/$pid/fd/0" 2>/dev/null)" = "$WORK/race/go" ] || return 1
  done
}
race_ended() {
  local pid n=0
  for pid in $RACE_PIDS; do ended "$pid" && n=$((n + 1)); done
  echo "$n"
}
race_decided() { [ "$(window_count)" -ge 2 ] || { [ "$(race_ended)" -ge 1 ] && [ "$(window_count)" -ge 1 ]; }; }
no_window() { [ "$(window_count)" -eq 0 ]; }
for trial in 1 2 3 4 5; do
  rm -rf "$WORK/race"
  mkdir -p "$WORK/race/home"
  mkdir -m 1777 "$WORK/race/tmp"
  mkfifo -m 666 "$WORK/race/go"
  exec {go}<>"$WORK/race/go"
  [ "$(id -u)" -eq 0 ] && chown 65534 "$WORK/race/home"
  RACE_PIDS=""
  for copy in 1 2; do
    "${as_user[@]}" sh -c 'umask 0177; read -r _ <"$1"; shift; exec env "$@"' sh "$WORK/race/go" \
      -u XDG_RUNTIME_DIR -u XDG_CACHE_HOME HOME="$WORK/race/home" TMPDIR="$WORK/race/tmp" "$QUELLITH" \
      >"$WORK/race/copy$copy.log" 2>&1 &
    RACE_PIDS="$! $RACE_PIDS"
    STARTED_PIDS="$! $STARTED_PIDS"
  done
  wait_until both_waiting
  printf 'go\ngo\n' >&"$go"
  exec {go}>&-
  # The copy that runs shows its window; the other ends at once (two windows, or neither copy ending,
  # would be the fault).
  wait_until race_decided
  check "trial $trial: of two copies started together, one ends ($(race_ended) ended)" test "$(race_ended)" -eq 1
  check "trial $trial: of two copies started together, exactly one shows a window (got $(window_count))" \
    test "$(window_count)" -eq 1
  check "trial $trial: nothing of the lock is made in the home" test -z "$(ls -A "$WORK/race/home")"
  [ "$(race_ended)" -eq 1 ] || tail -n 5 "$WORK"/race/copy*.log
  # shellcheck disable=SC2086
  end_pids $RACE_PIDS
  wait_until no_window
done

finish
