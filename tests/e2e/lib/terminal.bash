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
# when one is given; the pane stays for a last look after kps has ended.
#   startSuite [NOW]
# shellcheck disable=SC2120  # NOW is optional
startSuite() {
  local now=""
  if [ $# -gt 0 ]; then now=" --now '$1'"; fi
  e2eServers+=("$socket")
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s e2e \
    "cd '$work/store' && '$kps'$now; echo \"kps ended with status \$?\"; sleep 30"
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
