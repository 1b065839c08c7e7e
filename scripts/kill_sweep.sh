#!/usr/bin/env bash
# The kill sweep: the demo night (also with a bad entry in its daily report list) and the
# periods editor's save, killed (SIGKILL) at each
# of their writes in turn (strace injects the signal on entry to the Nth write, rename,
# unlink or truncate, so that call never happens; every call of those kinds is a point). After each kill the store must hold
# every data file as before or as after a run that was not killed (scripts/store_check.py),
# and the same run started again must end with status 0.
#
# usage: bash scripts/kill_sweep.sh [BUILD_DIR, default build/default]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
kps=$(realpath "$build/kps")
demo=$(realpath "$build/src/demo/kps-demo")
check=$(realpath scripts/store_check.py)
command -v strace >/dev/null || { echo "kill sweep: strace is not installed; skipped"; exit 0; }
# A container may forbid tracing; then there is nothing to sweep with.
strace -f -qq -o /dev/null true 2>/dev/null ||
  { echo "kill sweep: strace cannot trace here; skipped"; exit 0; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
calls=pwrite64,write,rename,renameat,renameat2,unlink,unlinkat,ftruncate

"$demo" --today 12-22-2026 "$work/template" >/dev/null
# The same store with a daily report list that holds an entry which is no report name:
# the report queue logs and skips it and runs the rest of the list.
cp -a "$work/template" "$work/template-bad-list"
printf 'DAILY*\r\nPTDFIN\r\n' >"$work/template-bad-list/DATA/KPDDAILY.001"

# The runs, as a name and the kps arguments.
night=(--headless --now "12-22-2026 02:30:00" /DECODE)
# The periods editor: the current date five weeks back (item 5), F1, "Save and exit", then
# the main menu's last item and "y" to its question, which leaves.
editor=(--headless --now "12-22-2026 10:00:00" --keys "{Down}{Down}{Down}{Down}{Enter}11152026{F1}{Enter}{Up}{Enter}y"
        "/P,,,,KP0FIN1")

source=template
fresh() {
  rm -rf "$1"
  cp -a "$work/$source" "$1"
}

total_failures=0
# sweep NAME WHOLE-FILES KPS-ARGUMENTS...
sweep() {
  local name=$1
  local whole=$2
  shift 2
  fresh "$work/before"
  fresh "$work/after"
  (cd "$work/after" && strace -f -qq -o "$work/calls.txt" -e trace=$calls "$kps" "$@" \
     >/dev/null 2>&1) || { echo "$name: the run without a kill failed"; exit 1; }
  # strace counts each system call on its own: the Nth call of every kind in turn.
  local points=0 killed=0 damaged=0 rerun_failed=0 temporaries=0 left_after_rerun=0
  for call in ${calls//,/ }; do
    local count
    count=$(grep -cE "^[0-9]+ +$call\(" "$work/calls.txt" || true)
    for n in $(seq 1 "$count"); do
      points=$((points + 1))
      fresh "$work/now"
      local status=0
      # Waited for as a background job, so that the shell does not report the kill.
      (cd "$work/now" && exec strace -f -qq -o /dev/null -e trace=$calls \
         -e inject=$call:signal=SIGKILL:when=$n "$kps" "$@" >/dev/null 2>&1) &
      { wait $!; } 2>/dev/null || status=$?
      [ "$status" -eq 137 ] && killed=$((killed + 1))
      local report
      if ! report=$(python3 "$check" "$work/before" "$work/after" "$work/now" $whole); then
        damaged=$((damaged + 1))
        echo "$name, killed at $call $n:"
        echo "$report" | grep DAMAGED
      fi
      temporaries=$((temporaries + $(echo "$report" | sed -n 's/^temporaries=//p')))
      if ! (cd "$work/now" && "$kps" "$@" >/dev/null 2>"$work/rerun.txt"); then
        rerun_failed=$((rerun_failed + 1))
        echo "$name, killed at $call $n: the rerun failed: $(head -c 300 "$work/rerun.txt")"
      fi
      # The rerun's own rewrites remove what the killed run left.
      left_after_rerun=$((left_after_rerun + $(find "$work/now" -name '*.$$$' | wc -l)))
    done
  done
  echo "KILL SWEEP $name: $points kill points, $killed killed, $damaged damaged stores," \
       "$rerun_failed failed reruns, $temporaries temporary files left by a kill," \
       "$left_after_rerun after the rerun"
  total_failures=$((total_failures + damaged + rerun_failed))
}

sweep "demo night" "" "${night[@]}"
source=template-bad-list
sweep "demo night, a bad entry in the daily report list" "" "${night[@]}"
source=template
# The editor's save is one calendar: the financial file must be the old one or the new one.
sweep "periods editor save" "KPDFIN" "${editor[@]}"
[ "$total_failures" -eq 0 ]
