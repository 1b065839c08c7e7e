#!/usr/bin/env bash
# CPU time of a kps process idling at the main menu in a real terminal (tmux, 80 x 25),
# in a fresh demo store. The CPU time of all the process's threads over the idle window
# is set against the wall time of the same window: the ratio is the share of one core.
# Target: below 1 % of one core.
#
# usage: bash bench/idle_cpu.sh [KPS_EXE [KPS_DEMO_EXE [SECONDS]]]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
kps=$(realpath "${1:-$root/build/default/kps}")
demo=$(realpath "${2:-$root/build/default/src/demo/kps-demo}")
seconds=${3:-5}
target_percent=1

command -v tmux >/dev/null || { echo "idle_cpu: tmux is not installed" >&2; exit 2; }
work=$(mktemp -d)
socket="kps-bench-idle-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$demo" "$work/store" >/dev/null
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s bench \
  "cd '$work/store' && sh -c 'echo \$\$ > \"$work/pid\"; exec \"$kps\"'"

for _ in $(seq 100); do
  tmux -L "$socket" capture-pane -p -t bench | grep -qF "Exit to operating system" && break
  sleep 0.1
done
tmux -L "$socket" capture-pane -p -t bench | grep -qF "Exit to operating system" ||
  { echo "idle_cpu: the main menu did not appear" >&2; exit 1; }
pid=$(cat "$work/pid")
sleep 0.5  # let the first screen settle

# utime + stime of the whole process, in clock ticks (all threads).
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
# Time on a CPU of every thread, in nanoseconds (finer than the ticks).
cpu_ns() { cat /proc/"$pid"/task/*/schedstat | awk '{ s += $1 } END { printf "%d\n", s }'; }
now_ns() { date +%s%N; }

ticks_before=$(ticks)
ns_before=$(cpu_ns)
wall_before=$(now_ns)
sleep "$seconds"
ticks_after=$(ticks)
ns_after=$(cpu_ns)
wall_after=$(now_ns)

hz=$(getconf CLK_TCK)
wall_ns=$((wall_after - wall_before))
cpu_used_ns=$((ns_after - ns_before))
tick_ms=$(((ticks_after - ticks_before) * 1000 / hz))
threads=$(ls "/proc/$pid/task" | wc -l)
startup_ns=$ns_before

awk -v startup="$startup_ns" -v cpu="$cpu_used_ns" -v wall="$wall_ns" -v ticks_ms="$tick_ms" -v threads="$threads" \
  -v target="$target_percent" -v hz="$hz" 'BEGIN {
  percent = 100 * cpu / wall
  printf "idle at the main menu for %.2f s (%d thread(s))\n", wall / 1e9, threads
  printf "  CPU time before the window:  %.3f ms (start-up and first screen)\n", startup / 1e6
  printf "  CPU time (schedstat):        %.3f ms\n", cpu / 1e6
  printf "  CPU time (utime+stime):      %d ms (tick %d ms)\n", ticks_ms, 1000 / hz
  printf "  ratio to one core:           %.4f %% (target below %d %%)\n", percent, target
  printf "%s\n", percent < target ? "PASS" : "FAIL"
  exit percent < target ? 0 : 1
}'
