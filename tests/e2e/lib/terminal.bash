# Shared by the end-to-end scripts (sourced, never run by itself): the pane of tmux session
# "e2e" on the server named by $socket, read as text, typed into, and waited on.

# The start every script shares: KPS_EXE and KPS_DEMO_EXE from its command line, as
# absolute paths in $kps and $demo; a work directory $work and a tmux server $socket of the
# script's own, both removed when the script ends. A machine without tmux skips the script.
#   e2eStart TAG "$@"
e2eStart() {
  local usage
  usage="usage: $(basename "$0") KPS_EXE KPS_DEMO_EXE"
  kps=$(realpath "${2:?$usage}")
  demo=$(realpath "${3:?$usage}")
  command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 0; }
  work=$(mktemp -d)
  socket="kps-e2e-$1-$$"
  e2eServers=()
  trap e2eCleanUp EXIT
}

e2eCleanUp() {
  local server
  for server in "${e2eServers[@]}"; do tmux -L "$server" kill-server 2>/dev/null || true; done
  rm -rf "$work"
}

# Runs kps in $work/store under tmux (80 x 25) on the server $socket, with its clock at NOW
# when one is given; the pane stays for a last look after kps has ended. kps runs in a
# UTF-8 locale, or with the environment in $suiteEnv ("LANG=C TERM=vt100"), and with the
# options in $suiteOptions. With $suiteGate set, kps starts only once that file exists
# (for a pipe-pane that must see its first byte).
#   startSuite [NOW]
# shellcheck disable=SC2120  # NOW is optional
startSuite() {
  local now="" gate=""
  if [ $# -gt 0 ]; then now=" --now '$1'"; fi
  if [ -n "${suiteGate:-}" ]; then gate="while [ ! -e '$suiteGate' ]; do sleep 0.05; done; "; fi
  e2eServers+=("$socket")
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s e2e \
    "cd '$work/store' && ${gate}env -u LC_ALL -u LC_CTYPE ${suiteEnv:-LANG=C.UTF-8} '$kps'$now ${suiteOptions:-}; echo \"kps ended with status \$?\"; sleep 30"
}

# Ends the suite from the main menu and the tmux server with it, for a script that runs
# kps more than once.
endSuite() {
  keys F1
  waitFor "Leave the suite for the operating system?"
  keys y
  waitFor "kps ended with status 0"
  tmux -L "$socket" kill-server 2>/dev/null || true
  # The next run gets a server of its own: the old one may still be on its way out.
  e2eRuns=$((${e2eRuns:-0} + 1))
  socket="${socket%%.*}.$e2eRuns"
}

# Sends bytes into the pane as the terminal would, e.g. a mouse report.
sendBytes() {
  # shellcheck disable=SC2046  # one word per byte
  tmux -L "$socket" send-keys -t e2e -H $(printf '%s' "$1" | od -An -tx1)
}

# A left click (press and release) at screen row ROW, column COLUMN (from 1), as an SGR
# mouse report; the wheel one notch up or down.
click() { sendBytes $'\e[<0;'"$2;$1M"$'\e[<0;'"$2;$1m"; }
wheelDown() { sendBytes $'\e[<65;1;1M'; }
wheelUp() { sendBytes $'\e[<64;1;1M'; }

# The terminal's cursor as "COLUMN,ROW" (from 1).
cursorAt() {
  tmux -L "$socket" display-message -p -t e2e '#{cursor_x},#{cursor_y}' |
    awk -F, '{ print $1 + 1 "," $2 + 1 }'
}

# Where the text first stands on the screen, as "COLUMN,ROW" (from 1), counted in
# characters; empty when it is not there.
placeOf() {
  screen | python3 -c '
import sys
text = sys.argv[1]
for row, line in enumerate(sys.stdin.read().split("\n"), 1):
    if text in line:
        print(f"{line.index(text) + 1},{row}")
        break
' "$1"
}

screen() { tmux -L "$socket" capture-pane -p -t e2e; }
keys() { tmux -L "$socket" send-keys -t e2e "$@"; }

fail() {
  echo "FAIL: $*"
  echo "--- screen ---"
  screen 2>/dev/null || true
  exit 1
}

# Waits up to 10 s until the screen shows the text.
waitFor() {
  for _ in $(seq 100); do
    if screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  fail "the screen never showed '$1'"
}

# Waits up to 10 s until the screen no longer shows the text.
waitForGone() {
  for _ in $(seq 100); do
    if ! screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  fail "the screen still showed '$1'"
}
