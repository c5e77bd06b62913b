# no_display.sh - the real program with no display to show its window on: DISPLAY unset, and DISPLAY
# naming a display that no X server answers (no Wayland display either). Each time it ends at once with
# status 0 and one line on stderr saying that no display could be opened (also with no XDG_RUNTIME_DIR,
# which the Wayland client library would complain of in a line of its own), and it leaves no
# single-copy lock behind: a start on the test's X server right after, in the same environment, shows
# the window.
#
# Usage: bash no_display.sh QUELLITH MAKE_SAMPLES XCLOSE   (under the X server named by DISPLAY)
# Exits 77 (skipped) with no DISPLAY, 0 when every check passes, 1 otherwise.
set -u
# shellcheck source=common.bash
. "$(dirname "$0")/common.bash"
e2e_setup no_display "$@"

# A display number that no X server answers: no socket, no lock file, and no reply to a client.
unanswered_display() {
  local n
  for n in $(seq 900 999); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    timeout 5 xdpyinfo -display ":$n" >/dev/null 2>&1 && continue
    echo ":$n"
    return 0
  done
  return 1
}
DEAD=$(unanswered_display)
check "a display number that no server answers was found (${DEAD:-none})" test -n "$DEAD"

# Each row: what the case is called, DISPLAY for it (empty: unset), and whether XDG_RUNTIME_DIR is unset
# too (the single-copy lock then lives in the temporary folder, kept inside $WORK here, as are the home
# and the cache folder that the libraries may write to).
CASES=("DISPLAY unset|" "DISPLAY $DEAD, no server there|$DEAD" "DISPLAY and XDG_RUNTIME_DIR unset||unset")
mkdir -m 700 "$WORK/home" "$WORK/cache"
for row in "${CASES[@]}"; do
  IFS='|' read -r name display runtime <<<"$row"
  # The environment of the case, but for DISPLAY: what env(1) unsets, then what it sets. The start on
  # the X server after it shares it.
  unset_args=(-u WAYLAND_DISPLAY)
  set_args=()
  if [ "$runtime" = unset ]; then
    unset_args+=(-u XDG_RUNTIME_DIR)
    set_args+=(HOME="$WORK/home" XDG_CACHE_HOME="$WORK/cache" TMPDIR="$WORK")
  fi
  if [ -n "$display" ]; then
    env "${unset_args[@]}" "${set_args[@]}" DISPLAY="$display" "$QUELLITH" >"$WORK/out" 2>"$WORK/err" &
  else
    env "${unset_args[@]}" -u DISPLAY "${set_args[@]}" "$QUELLITH" >"$WORK/out" 2>"$WORK/err" &
  fi
  pid=$!
  STARTED_PIDS="$pid $STARTED_PIDS"
  started=$(date +%s%N)
  wait_exit "$pid"
  echo "note: $name: ended after $((($(date +%s%N) - started) / 1000000)) ms, stderr: $(head -c 300 "$WORK/err")"
  check "$name: the program ends by itself" test -n "$EXIT_STATUS"
  check "$name: its status is 0 (got ${EXIT_STATUS:-none})" test "${EXIT_STATUS:-x}" = "0"
  check "$name: it prints one line on stderr ($(wc -l <"$WORK/err") lines)" test "$(wc -l <"$WORK/err")" -eq 1
  check "$name: the line says that no display could be opened" grep -q "no display could be opened" "$WORK/err"
  check "$name: nothing on stdout" test ! -s "$WORK/out"

  # No lock is left behind: the next start, in the same environment, shows its window (a copy that went
  # on running would hold the lock, and the next start would end without one).
  start_quellith "$WORK/quellith.log" "${unset_args[@]}" "${set_args[@]}"
  find_window
  check "$name: a start on the X server right after shows the window" test -n "$WID"
  if [ -n "$WID" ]; then
    close_quellith
    check "$name: that program ends with status 0 after a close (got ${EXIT_STATUS:-none})" \
      test "${EXIT_STATUS:-x}" = "0"
  else
    cat "$WORK/quellith.log"
  fi
  kill "$pid" 2>/dev/null  # should it still run, end it before the next case
  wait_exit "$pid"
done

finish
