#!/usr/bin/env bash
# The demo store's night and the morning after: the night runs headless with "/DECODE"
# and leaves the store's daily reports in the poll date's weekday folder; then kps runs
# under tmux (80 x 25), the main menu's "Browse disk reports" lists them, Enter shows the
# first in the viewer, a search finds the second, and Esc and F1 lead out again.
#
# usage: bash demo_night_browser.sh KPS_EXE KPS_DEMO_EXE
set -euo pipefail

# shellcheck source=lib/terminal.bash
source "$(dirname "$0")/lib/terminal.bash"
e2eStart browser "$@"

# The night of 12-22-2026: yesterday, Monday 12-21, is the poll date.
"$demo" --today 12-22-2026 "$work/store" >/dev/null
(cd "$work/store" && "$kps" --headless --now "12-22-2026 02:30:00" /DECODE </dev/null >night.txt 2>&1) ||
  fail "the night did not end with status 0: $(cat "$work/store/night.txt")"
for report in DAILYITM PTDFIN STORESPT; do
  [ -s "$work/store/DATA/MON/$report.R01" ] || fail "the night left no DATA/MON/$report.R01"
done
grep -qF "DAILY SALES BY ITEM" "$work/store/DATA/MON/DAILYITM.R01" ||
  fail "DAILYITM.R01 is not the daily sales report"

startSuite '12-22-2026 08:15:00'
waitFor "KPS Back Office - Main Menu"
waitFor "Browse disk reports"

# The sixth item: the browser, with the night's reports in its list.
tmux -L "$socket" send-keys -t e2e Down Down Down Down Down Enter
waitFor "BROWSE DISK REPORTS"
waitFor "DATA\\MON\\DAILYITM.R01"
waitFor "DATA\\MON\\PTDFIN.R01"
waitFor "DATA\\MON\\STORESPT.R01"
waitFor "ESC-end search"
# The first report found stands on the selection bar (screen row 11); Down moves the
# list under it, Up brings it back.
first=$(screen | sed -n 11p | grep -o 'DATA\\MON\\[A-Z]*\.R01') || fail "no report under the bar"
tmux -L "$socket" send-keys -t e2e Down
for _ in $(seq 50); do
  screen | sed -n 11p | grep -qF "$first" || break
  sleep 0.1
done
screen | sed -n 11p | grep -qF "$first" && fail "Down did not move the list"
tmux -L "$socket" send-keys -t e2e Up
waitFor "$first"
screen | sed -n 11p | grep -qF "$first" || fail "Up did not bring the first report back"

# A search brings the daily sales report under the bar; Enter shows it, and it scrolls.
tmux -L "$socket" send-keys -t e2e "?" d a i l y Enter
waitFor "Search active"
screen | sed -n 11p | grep -qF "DATA\MON\DAILYITM.R01" || fail "the search did not find DAILYITM"
tmux -L "$socket" send-keys -t e2e Enter
waitFor "<Disk Report Browse>"
waitFor "<'ESC' to exit>"
waitFor "* * * DAILY SALES BY ITEM *"
waitFor "CHEESEBURGER           2.49    142     353.58"
tmux -L "$socket" send-keys -t e2e Down Down
for _ in $(seq 100); do
  screen | sed -n 2p | grep -qF "Template: DAILYITM" && break
  sleep 0.1
done
screen | sed -n 2p | grep -qF "Template: DAILYITM" || fail "Down did not move the report up"
# End shows the right-hand end of the widest line (131 characters: from column 54), Home
# the left again.
tmux -L "$socket" send-keys -t e2e End
waitFor "║ * DAILY SALES BY ITEM * * *"
tmux -L "$socket" send-keys -t e2e Home
waitFor "║Template: DAILYITM"

# Esc: the browser ends in the main menu.
tmux -L "$socket" send-keys -t e2e Escape
waitForGone "<Disk Report Browse>"
waitFor "KPS Back Office - Main Menu"

# Again, with a search for the period-to-date report.
tmux -L "$socket" send-keys -t e2e Down Down Down Down Down Enter
waitFor "ESC-end search"
tmux -L "$socket" send-keys -t e2e "?" p t d Enter
waitFor "Search active"
screen | sed -n 11p | grep -qF "DATA\\MON\\PTDFIN.R01" || fail "the search did not bring PTDFIN under the bar"
tmux -L "$socket" send-keys -t e2e Enter
waitFor "Template: PTDFIN"
waitForGone "20261221  MON"
tmux -L "$socket" send-keys -t e2e PageDown
waitFor "20261221  MON    5834.00"
tmux -L "$socket" send-keys -t e2e Escape
waitFor "KPS Back Office - Main Menu"

tmux -L "$socket" send-keys -t e2e F1
waitFor "Leave the suite for the operating system?"
tmux -L "$socket" send-keys -t e2e y
waitFor "kps ended with status 0"
echo "PASS: the demo night's reports in the disk report browser under tmux"
