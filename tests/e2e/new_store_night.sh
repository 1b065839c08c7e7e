#!/usr/bin/env bash
# A store of one's own, from nothing to the morning after its first night: kps-demo
# --empty writes the set-up files of store 001; under tmux (80 x 25) the financial periods
# editor defines its calendar (calendar months from 01/01/26, a two-digit year of this
# century), the current date and the posting orientation; the night runs headless
# without a terminal, as cron starts it, and ends with status 0; the main menu's status
# line then shows how the night ended.
#
# usage: bash new_store_night.sh KPS_EXE KPS_DEMO_EXE
set -euo pipefail

# shellcheck source=lib/terminal.bash
source "$(dirname "$0")/lib/terminal.bash"
e2eStart store "$@"

# Runs kps in the store under tmux (server number $2) at the given moment; the pane stays
# for a last look.
startKps() {
  socket="kps-e2e-store-$$-$2"
  startSuite "$1"
}

"$demo" --today 12-25-2026 --empty "$work/store" --store 001 --name "MAIN STREET" >/dev/null
[ -f "$work/store/KPD000" ] || fail "kps-demo --empty wrote no KPD000"

startKps "12-25-2026 10:00:00" 1
waitFor "Store:  001-MAIN STREET"
keys Enter  # Financial periods
waitFor "Define financial periods for store #001"
waitFor "Calendar months"
keys Enter  # Calendar months, from the first day of the year
keys 0 1 0 1 2 6 Enter
waitFor "01/01/2026"
waitFor "01/31/2026"
keys Space
waitFor "Set current date"
keys Down Down Down Down Enter 1 2 2 4 2 6 Enter
waitFor "12/24/2026"
waitFor "Posting orientation"
keys Down Down Down Enter
waitFor "[A=autopoll/D=daily/W=weekly]"
keys a
keys F1
waitFor "Save"
keys Enter  # save and exit
waitFor "KPS Back Office - Main Menu"
screen | grep -qF "Last job:" && fail "a status line before any job ran"
keys F1
waitFor "Leave the suite for the operating system?"
keys y
waitFor "kps ended with status 0"

# The night, as cron runs it: no terminal and no --headless.
status=0
(cd "$work/store" && "$kps" --now "12-25-2026 02:00:00" /DECODE </dev/null >"$work/night.out" 2>&1) ||
  status=$?
[ "$status" = 0 ] || { cat "$work/night.out"; fail "the night ended with status $status"; }
grep -qF "KP0DQUE   *** job ended normally" "$work/store/KPSRUN.LOG" ||
  fail "the run log does not close the night"

# The morning: the main menu tells how the night went.
startKps "12-25-2026 08:30:00" 2
waitFor "KPS Back Office - Main Menu"
waitFor "Last job: KP0DQUE ended normally at 12-25-2026 02:00:00"
keys F1 y
waitFor "kps ended with status 0"
echo "PASS: a new store, its calendar, its first night and the morning's status line"
