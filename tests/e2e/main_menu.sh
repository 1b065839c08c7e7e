#!/usr/bin/env bash
# The main menu in a real terminal: kps runs under tmux (80 x 25) in a fresh demo store;
# the arrow keys move the bar, Enter starts the program under it (the disk report browser),
# which hands control back to the menu, and F1 ends the suite with status 0 and the terminal
# given back.
#
# usage: bash main_menu.sh KPS_EXE KPS_DEMO_EXE
set -euo pipefail

# shellcheck source=lib/terminal.bash
source "$(dirname "$0")/lib/terminal.bash"
e2eStart menu "$@"

"$demo" --today 12-21-1988 "$work/store" >/dev/null

# The screen with its colours as escape sequences, for the highlight bar.
colourScreen() { tmux -L "$socket" capture-pane -e -p -t e2e; }

# Waits up to 5 s until the screen no longer shows the text.
waitGone() {
  for _ in $(seq 50); do
    screen | grep -qF -- "$1" || return 0
    sleep 0.1
  done
  fail "$2"
}

# The colour changes (escape sequences only) along the line that holds the text: the
# same for every menu item but the highlighted one.
coloursOf() {
  colourScreen | grep -F -- "$1" | head -1 | grep -o $'\e\[[0-9;]*m' | tr -d '\n'
}

# Waits up to 5 s until the line that holds the text has the colours given.
waitForColours() {
  for _ in $(seq 50); do
    [ "$(coloursOf "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  fail "the line of '$1' did not get the expected colours ($3)"
}

# The pane runs kps, then records its exit status and stays open for the last look.
startSuite

waitFor "KPS Back Office - Main Menu"
waitFor "Store:  001-MAIN STREET"
waitFor "Exit to operating system"
bar=$(coloursOf "Financial periods")
plain=$(coloursOf "Financial definitions")
[ -n "$bar" ] && [ "$bar" != "$plain" ] || fail "the first item is not highlighted"

# Down moves the bar from the first item to the second.
tmux -L "$socket" send-keys -t e2e Down
waitForColours "Financial definitions" "$bar" "Down did not move the bar"
waitForColours "Financial periods" "$plain" "the first item kept the bar"

# Four more Downs and Enter: the disk report browser with its list; Esc leaves it.
tmux -L "$socket" send-keys -t e2e Down Down Down Down Enter
waitFor "BROWSE DISK REPORTS"
waitFor "ESC-end search"
tmux -L "$socket" send-keys -t e2e Escape
waitGone "BROWSE DISK REPORTS" "the browser stayed after Esc"
waitFor "KPS Back Office - Main Menu"
waitForColours "Financial periods" "$bar" "the menu came back without the bar on item 1"
tmux -L "$socket" send-keys -t e2e Up
waitForColours "Exit to operating system" "$bar" "Up on the first item did not wrap round"

# Enter on the exit item asks first: any key but Y stays in the menu.
tmux -L "$socket" send-keys -t e2e Enter
waitFor "Leave the suite for the operating system?"
tmux -L "$socket" send-keys -t e2e n
waitGone "Leave the suite" "the question stayed after 'n'"
waitFor "Exit to operating system"

# F1 and Y: the suite ends with status 0 and the menu is gone.
tmux -L "$socket" send-keys -t e2e F1
waitFor "Leave the suite for the operating system?"
tmux -L "$socket" send-keys -t e2e y
waitFor "kps ended with status 0"
screen | grep -qF "Main Menu" && fail "the menu is still on the screen after the suite ended"
echo "PASS: main menu under tmux"
