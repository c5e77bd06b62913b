# killed.sh - a real-window script killed mid-way, as CTest kills one at its time limit (SIGKILL to the
# script and every process below it: no trap runs), leaves nothing of its own behind: the program it
# started, a session bus it had fork away from it, and its working folder all go soon after.
#
# Usage: bash killed.sh QUELLITH MAKE_SAMPLES XCLOSE   (under the X server named by DISPLAY)
# Exits 77 (skipped) with no DISPLAY, 0 when every check passes, 1 otherwise.
set -u
# shellcheck source=common.bash
. "$(dirname "$0")/common.bash"
HERE=$(realpath "$(dirname "$0")")
e2e_setup killed "$@"
if ! command -v dbus-daemon >/dev/null 2>&1; then
  check "dbus-daemon is installed" false
  finish
fi

# The script to kill: a real-window script that starts the program and a session bus (forked away, as
# the input method's is), writes their pids and its working folder, and waits to be killed.
cat >"$WORK/victim.sh" <<'SCRIPT'
set -u
. "$1/common.bash"
shift
e2e_setup victim "$@"
start_quellith "$WORK/quellith.log"
find_window
BUS=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null)
echo "$QUELLITH_PID $(echo "$BUS" | sed -n 2p)" >"$REPORT.pids"
echo "$WORK" >"$REPORT.work"
echo "$WID" >"$REPORT.window"
sleep 1000 &
wait
SCRIPT
mkdir "$WORK/tmp"
TMPDIR="$WORK/tmp" REPORT="$WORK/victim" bash "$WORK/victim.sh" "$HERE" "$QUELLITH" "$MAKE_SAMPLES" "$XCLOSE" >"$WORK/victim.log" 2>&1 &
VICTIM=$!
STARTED_PIDS="$VICTIM $STARTED_PIDS"
wait_file "$WORK/victim.window" || cat "$WORK/victim.log"
PIDS=()
read -r -a PIDS <"$WORK/victim.pids" 2>/dev/null
VICTIM_WORK=$(cat "$WORK/victim.work" 2>/dev/null)
STARTED_PIDS="${PIDS[*]} $STARTED_PIDS"  # ended by this test's own trap, should they outlive the check
check "the script started the program and a session bus (pids ${PIDS[*]})" test "${#PIDS[@]}" -eq 2
check "it showed its window" test -s "$WORK/victim.window"
check "it works in its own folder ($VICTIM_WORK)" test -d "$VICTIM_WORK"
check "the program runs" alive "${PIDS[0]:-0}"
check "the bus runs, away from the script's own processes" alive "${PIDS[1]:-0}"
[ -d "$VICTIM_WORK" ] && [ "${#PIDS[@]}" -eq 2 ] || finish

# tree PID : the process and every process below it, as CTest finds them to kill.
tree() {
  local child
  echo "$1"
  for child in $(ps -o pid= --ppid "$1"); do tree "$child"; done
}
# shellcheck disable=SC2046
kill -KILL $(tree "$VICTIM")
wait_exit "$VICTIM"
check "the script is killed (status ${EXIT_STATUS:-none})" test "${EXIT_STATUS:-x}" = 137

all_ended() {
  local pid
  for pid in "${PIDS[@]}"; do alive "$pid" && return 1; done
  return 0
}
wait_until all_ended
check "the program it started has ended" ended "${PIDS[0]:-0}"
check "the bus it started has ended" ended "${PIDS[1]:-0}"
wait_until test ! -e "$VICTIM_WORK"
check "its working folder is gone" test ! -e "$VICTIM_WORK"
check "nothing else of it is left in the temporary folder" test -z "$(ls -A "$WORK/tmp")"

finish
