#!/usr/bin/env bash
# The text cursor in a real terminal: the line editor hides it when its file name entry
# ends; after the error screen that follows a bad name (C:\FOO.TXT, a drive without a
# directory: error 76) the cursor is visible again on that screen, in the main menu's
# next program and its field input.
#
# usage: bash cursor.sh KPS_EXE KPS_DEMO_EXE
set -euo pipefail

# shellcheck source=lib/terminal.bash
source "$(dirname "$0")/lib/terminal.bash"
e2eStart cursor "$@"

# Waits up to 5 s until the terminal's cursor is shown (1) or hidden (0).
waitForCursor() {
  for _ in $(seq 50); do
    [ "$(tmux -L "$socket" display-message -p -t e2e '#{cursor_flag}')" = "$1" ] && return 0
    sleep 0.1
  done
  fail "$2"
}

"$demo" --today 12-21-1988 "$work/store" >/dev/null
startSuite

waitFor "Line editor"
keys Down Down Down Down Down Down Down Down Down Down Enter
waitFor "File Name ["
keys 'C:\FOO.TXT' Enter
waitFor "ERROR # 76"
waitFor "PRESS <ENTER> TO CONTINUE..."
waitForCursor 1 "the error screen shows no cursor"
keys Enter
waitFor "Last job: KP0ed ended with error 76"
keys Down Down Down Down Down Down Down Down Enter  # Copy store data files
waitFor "Enter store number to copy from :"
waitForCursor 1 "the store copy's field input shows no cursor after the error"
keys F1
waitFor "KPS Back Office - Main Menu"
keys F1 y
waitFor "kps ended with status 0"
echo "PASS: the cursor after the error screen"
