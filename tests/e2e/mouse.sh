#!/usr/bin/env bash
# The mouse in a real terminal (tmux, 80 x 25), sent as the terminal's SGR mouse reports:
# a double click on the third item of the main menu starts the financial totals editor; a
# click outside any item does nothing; in the disk report browser a click on a line of
# the list brings it under the bar and a second click shows it; in the viewer the wheel
# scrolls the report by the lines Down and Up would.
#
# usage: bash mouse.sh KPS_EXE KPS_DEMO_EXE
set -euo pipefail

# shellcheck source=lib/terminal.bash
source "$(dirname "$0")/lib/terminal.bash"
e2eStart mouse "$@"

"$demo" --today 12-21-1988 "$work/store" >/dev/null
# Two disk reports of 60 numbered lines: REPORT A and REPORT B.
for name in A B; do
  for n in $(seq -w 1 60); do printf 'REPORT %s LINE %s OF THE TEST REPORT\r\n' "$name" "$n"; done \
    >"$work/store/DATA/REPORT$name.R01"
done

# Waits up to 5 s until screen row ROW holds the text.
waitForRow() {
  for _ in $(seq 50); do
    screen | sed -n "$1p" | grep -qF -- "$2" && return 0
    sleep 0.1
  done
  fail "row $1 never showed '$2'"
}

startSuite
waitFor "KPS Back Office - Main Menu"
waitFor "Exit to operating system"

# A click on the frame and one beside the menu: nothing happens.
at=$(placeOf "Financial totals")
column=${at%,*}
row=${at#*,}
click 7 "$column"
click "$row" 70
sleep 0.3
screen | grep -qF "Edit financial totals" && fail "a click outside the menu started something"

# The third item, clicked twice: selected, then started.
click "$row" "$column"
click "$row" "$column"
waitFor "Edit financial totals - Store 001"
keys F1
waitFor "KPS Back Office - Main Menu"

# The browser's list: the bar is on row 11; the line below it, clicked, comes under the
# bar, and a click on the bar shows it.
keys Down Down Down Down Down Enter
waitFor "ESC-end search"
waitForRow 12 'DATA\REPORT'
below=$(screen | sed -n 12p | grep -o 'REPORT[AB]') || fail "no report below the bar"
click 12 30
waitForRow 11 "DATA\\$below.R01"
click 11 30
waitFor "<Disk Report Browse>"
letter=${below#REPORT}
waitForRow 2 "REPORT $letter LINE 01"

# The wheel, a notch at a time, against the arrow keys.
wheelDown
waitForRow 2 "REPORT $letter LINE 02"
keys Down
waitForRow 2 "REPORT $letter LINE 03"
wheelDown
wheelDown
waitForRow 2 "REPORT $letter LINE 05"
wheelUp
waitForRow 2 "REPORT $letter LINE 04"
keys Up
waitForRow 2 "REPORT $letter LINE 03"
keys Escape
waitFor "KPS Back Office - Main Menu"
endSuite
echo "PASS: the mouse in the menu, the report list and the viewer"
