# Shared by the end-to-end scripts (sourced, never run by itself): the pane of tmux session
# "e2e" on the server named by $socket, read as text, typed into, and waited on.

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
