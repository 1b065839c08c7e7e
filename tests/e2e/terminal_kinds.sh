#!/usr/bin/env bash
# The suite on the terminals people have (tmux, 80 x 25, TERM set for kps): with colours
# (xterm-256color, xterm, linux, vt100, screen) the main menu's bar stands out from the
# other items, and with NO_COLOR=1 it is reverse video on every one of them; in the "C"
# locale and with --ascii (in a UTF-8 locale) not one byte outside ASCII reaches the
# terminal (the pane's output captured byte for byte) while the menu, the report list and
# the viewer are shown, and boxes are drawn as + - |.
#
# usage: bash terminal_kinds.sh KPS_EXE KPS_DEMO_EXE
set -euo pipefail

# shellcheck source=lib/terminal.bash
source "$(dirname "$0")/lib/terminal.bash"
e2eStart kinds "$@"

"$demo" --today 12-21-1988 "$work/store" >/dev/null
for n in $(seq -w 1 40); do printf 'REPORT LINE %s\r\n' "$n"; done >"$work/store/DATA/REPORTA.R01"

# Whether the text is drawn in reverse video / with a colour of its own: the attribute
# sequences of its line are followed up to it.
videoOf() {
  tmux -L "$socket" capture-pane -e -p -t e2e | python3 -c '
import re, sys
text = sys.argv[1]
for line in sys.stdin:
    at = line.find(text)
    if at < 0:
        continue
    reverse, colour = False, False
    for params in re.findall(r"\x1b\[([0-9;]*)m", line[:at]):
        for p in (params.split(";") if params else ["0"]):
            p = int(p or 0)
            if p == 0:
                reverse, colour = False, False
            elif p == 7:
                reverse = True
            elif p == 27:
                reverse = False
            elif 30 <= p <= 37 or 40 <= p <= 47 or 90 <= p <= 107:
                colour = True
            elif p in (39, 49):
                pass
    print(("reverse" if reverse else "normal") + (" colour" if colour else ""))
    break
' "$1"
}
# The attribute sequences of the line that holds the text, up to it.
attributesOf() {
  tmux -L "$socket" capture-pane -e -p -t e2e | grep -F -- "$1" | head -1 |
    sed "s/$1.*//" | grep -o $'\e\[[0-9;]*m' | tr -d '\n'
}

for type in xterm-256color xterm linux vt100 screen; do
  suiteEnv="LANG=C.UTF-8 TERM=$type"
  startSuite
  waitFor "Exit to operating system"
  [ "$(attributesOf " Financial periods")" != "$(attributesOf " Financial definitions")" ] ||
    fail "TERM=$type: the bar does not stand out"
  endSuite

  suiteEnv="LANG=C.UTF-8 TERM=$type NO_COLOR=1"
  startSuite
  waitFor "Exit to operating system"
  [ "$(videoOf " Financial periods")" = reverse ] ||
    fail "TERM=$type NO_COLOR=1: the selected item is $(videoOf " Financial periods")"
  [ "$(videoOf " Financial definitions")" = normal ] ||
    fail "TERM=$type NO_COLOR=1: an item off the bar is $(videoOf " Financial definitions")"
  endSuite
done

# Runs kps with its pane's output captured from the first byte into $work/bytes.$1, and
# shows the menu, the report list and the viewer.
captureRun() {
  suiteGate="$work/go.$1"
  startSuite
  tmux -L "$socket" pipe-pane -o -t e2e "cat >>'$work/bytes.$1'"
  touch "$suiteGate"
  waitFor "Exit to operating system"
  waitFor "+-----------------------------+"
  keys Down Down Down Down Down Enter
  waitFor "Browse  | ESC-end search | <+-Paste | PgDn | PgUp | ^v scroll | ?-search |"
  keys Enter
  waitFor "REPORT LINE 01"
  keys Escape
  waitFor "Exit to operating system"
  endSuite
  suiteGate=""
  [ -s "$work/bytes.$1" ] || fail "$1: nothing was captured"
  outside=$(LC_ALL=C tr -d '\000-\177' <"$work/bytes.$1" | wc -c)
  [ "$outside" = 0 ] || fail "$1: $outside bytes outside ASCII reached the terminal"
}

suiteEnv="LANG=C"
captureRun c-locale
suiteEnv="LANG=C.UTF-8"
suiteOptions="--ascii"
captureRun ascii-option
suiteOptions=""
echo "PASS: the bar on five terminal types, with and without colours; ASCII only when asked and in the C locale"
