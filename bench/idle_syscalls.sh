#!/usr/bin/env bash
# System calls of a kps process waiting at its screens in a real terminal (tmux, 80 x 25),
# in a fresh demo store, with the mouse reported (SGR) as it is by default: the main menu,
# the disk report list and the report viewer, a "press any key" wait (the line editor's
# refusal of an empty file name), and the financial periods editor. Each wait is watched
# for SECONDS: the system calls the process enters (perf's raw_syscalls:sys_enter; "<not
# counted>" means the process never ran) and its context switches (from /proc). Target: 0
# system calls at every waiting screen.
#
# usage: bash bench/idle_syscalls.sh [KPS_EXE [KPS_DEMO_EXE [SECONDS]]]
#        KPS_TMUX_SOCKET names the tmux socket (default: one of this process's own)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
kps=$(realpath "${1:-$root/build/default/kps}")
demo=$(realpath "${2:-$root/build/default/src/demo/kps-demo}")
seconds=${3:-5}

command -v tmux >/dev/null || { echo "idle_syscalls: tmux is not installed" >&2; exit 2; }
command -v perf >/dev/null || { echo "idle_syscalls: perf is not installed" >&2; exit 2; }
work=$(mktemp -d)
socket=${KPS_TMUX_SOCKET:-kps-idle-syscalls-$$}
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$demo" "$work/store" >/dev/null
for n in $(seq -w 1 60); do printf 'REPORT LINE %s\r\n' "$n"; done >"$work/store/DATA/IDLE.R01"
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s idle \
  "cd '$work/store' && sh -c 'echo \$\$ > \"$work/pid\"; exec \"$kps\"'"

screen() { tmux -L "$socket" capture-pane -p -t idle; }
waitFor() {
  for _ in $(seq 100); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  echo "idle_syscalls: the screen never showed '$1'" >&2
  screen >&2
  exit 1
}
switches() {
  awk '/^(non)?voluntary_ctxt_switches/ { s += $2 } END { print s }' "/proc/$pid/status"
}

failed=0
# Watches the waiting process for the window and prints one line for the screen.
watch() {
  local name=$1 before after calls
  sleep 0.5 # let the screen settle
  before=$(switches)
  calls=$(perf stat -x, -e raw_syscalls:sys_enter -p "$pid" -- sleep "$seconds" 2>&1 |
    awk -F, '/raw_syscalls:sys_enter/ { print ($1 == "<not counted>" ? 0 : $1) }')
  after=$(switches)
  printf 'idle %-34s %3s s: %s system calls, %d context switches\n' \
    "at $name" "$seconds" "$calls" "$((after - before))"
  [ "$calls" = 0 ] || failed=1
}

waitFor "Exit to operating system"
pid=$(cat "$work/pid")
mouse=$(tmux -L "$socket" display-message -p -t idle '#{mouse_standard_flag}#{mouse_sgr_flag}')
[ "$mouse" = 11 ] || { echo "idle_syscalls: kps did not turn the mouse on ($mouse)" >&2; exit 1; }
watch "the main menu"

keys() { tmux -L "$socket" send-keys -t idle "$@"; }
rowOf() { screen | grep -nF -- "$1" | head -1 | cut -d: -f1; }
# Starts the main menu's item: the bar starts on the first item, so as many Downs as the
# item stands below it, then Enter.
startItem() {
  local downs=$(($(rowOf "$1") - $(rowOf "Financial periods")))
  for _ in $(seq "$downs"); do keys Down; done
  keys Enter
}
backToTheMenu() {
  keys "$1"
  waitFor "Exit to operating system"
  sleep 0.3 # the main menu starts afresh, the bar on its first item
}

startItem "Browse disk reports"
waitFor "ESC-end search"
watch "the disk report list"
keys Enter
waitFor "REPORT LINE 01"
watch "the report viewer"
backToTheMenu Escape

startItem "Line editor"
waitFor "File Name ["
keys Enter
waitFor "Invalid file name any key to return to menu..."
watch "a \"press any key\" wait"
backToTheMenu Space

startItem "Financial periods"
waitFor "Define financial periods for store"
watch "the financial periods editor"

[ "$failed" = 0 ] && echo "PASS: no system call while waiting" || echo "FAIL: a waiting screen made system calls"
exit "$failed"
