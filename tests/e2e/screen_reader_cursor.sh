#!/usr/bin/env bash
# The terminal's cursor, which screen readers and braille displays follow, in a real
# terminal (tmux, 80 x 25): on the selected item of the main menu, on the line under the
# bar of the disk report list, on the first line of the report viewer, where the typing
# goes in a field, and on the first character of a message that waits for any key. It is
# shown on each of them.
#
# usage: bash screen_reader_cursor.sh KPS_EXE KPS_DEMO_EXE
set -euo pipefail

# shellcheck source=lib/terminal.bash
source "$(dirname "$0")/lib/terminal.bash"
e2eStart reader "$@"

"$demo" --today 12-21-1988 "$work/store" >/dev/null
for n in $(seq -w 1 60); do printf 'REPORT LINE %s\r\n' "$n"; done >"$work/store/DATA/REPORTA.R01"

# "COLUMN,ROW" moved by COLUMNS to the right.
rightOf() { echo "$((${1%,*} + $2)),${1#*,}"; }

# Waits up to 5 s until the cursor is at the place and shown.
waitForCursorAt() {
  for _ in $(seq 50); do
    if [ "$(cursorAt)" = "$1" ] &&
      [ "$(tmux -L "$socket" display-message -p -t e2e '#{cursor_flag}')" = 1 ]; then
      return 0
    fi
    sleep 0.1
  done
  fail "the cursor is at $(cursorAt), not at $1 ($2)"
}

startSuite
waitFor "Exit to operating system"
# The items start with a space: the cursor is on the item's first column.
waitForCursorAt "$(rightOf "$(placeOf "Financial periods")" -1)" "the main menu's first item"
keys Down
waitForCursorAt "$(rightOf "$(placeOf "Financial definitions")" -1)" "the main menu's second item"

keys Down Down Down Down Enter
waitFor "ESC-end search"
waitForCursorAt "$(placeOf 'DATA\REPORTA.R01')" "the report list's line under the bar"

keys Enter
waitFor "<Disk Report Browse>"
waitForCursorAt "$(placeOf "REPORT LINE 01")" "the viewer's first line"
keys Escape

waitFor "Exit to operating system"
keys Down Down Down Down Down Down Down Down Enter  # Copy store data files
waitFor "Enter store number to copy from :"
waitForCursorAt "$(rightOf "$(placeOf "Enter store number to copy from :")" 33)" \
  "the store number field, after its prompt"
keys F1

waitFor "Exit to operating system"
keys Down Down Down Down Down Down Down Down Down Down Enter  # Line editor
waitFor "File Name ["
keys Enter
waitFor "Invalid file name any key to return to menu..."
waitForCursorAt "$(placeOf "Invalid file name")" "the message that waits for a key"
keys Space

waitFor "Exit to operating system"
endSuite
echo "PASS: the cursor on the element the operator is on"
