#!/usr/bin/env bash
# The financial totals editor in a real terminal: kps runs under tmux (80 x 25) in a
# fresh demo store; from the main menu the editor opens on the current date, NET SALES
# (reconciled, credit side) is raised to 100.00, and the cash over/short line of the list
# moves from .00 to 100.00 on the screen. Leaving the editor and the suite ends with
# status 0.
#
# usage: bash financial_totals.sh KPS_EXE KPS_DEMO_EXE
set -euo pipefail

# shellcheck source=lib/terminal.bash
source "$(dirname "$0")/lib/terminal.bash"
e2eStart totals "$@"

"$demo" --today 12-21-1988 "$work/store" >/dev/null

# A line of the total list: number, descriptor (20), amount (9).
line() { printf '%s %-20s %9s' "$1" "$2" "$3"; }

# The pane runs kps, then records its exit status and stays open for the last look.
startSuite

waitFor "KPS Back Office - Main Menu"
keys Down Down Enter
waitFor "Edit financial totals - Store 001"
waitFor "Enter date to edit"
# The current date's three fields as offered; the list opens on field 1.
keys Enter Enter Enter
waitFor "001 NET SALES"

# To the end of the list: the over/short of the day as it stands.
keys PgDn PgDn PgDn PgDn PgDn
waitFor "$(line 085 "CASH OVER/SHORT" .00)"

# Back to the top, NET SALES edited to 100.
keys PgUp PgUp PgUp PgUp PgUp
waitFor "$(line 001 "NET SALES" .00)"
keys Enter
waitFor "$(printf '%-20s%9s' 'NET SALES' 0.00)"
keys 1 0 0 Enter
waitFor "$(line 001 "NET SALES" 100.00)"

# The over/short moved with it (a credit field raised by 100 raises it by 100).
keys PgDn PgDn PgDn PgDn PgDn
waitFor "$(line 085 "CASH OVER/SHORT" 100.00)"

# Out of the list, out of the editor at the date, and out of the suite.
keys Escape
waitFor "Enter date to edit"
keys F1
waitFor "KPS Back Office - Main Menu"
keys F1
waitFor "Leave the suite for the operating system?"
keys y
waitFor "kps ended with status 0"
echo "PASS: financial totals editor under tmux"
