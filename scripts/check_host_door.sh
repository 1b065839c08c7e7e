#!/usr/bin/env bash
# Only src/platform/ touches the host: fails when any other file of src/ includes a POSIX
# header, <filesystem> or the terminal library. The suite's code reaches the host through
# the platform's interfaces (Disk, ProcessRunner, host_file.h, ...) so that tests can put
# fakes in their place. Tests and benchmarks may use the host directly.
set -euo pipefail
cd "$(dirname "$0")/.."

host_headers='unistd\.h|fcntl\.h|filesystem|dirent\.h|spawn\.h|signal\.h|csignal|termios\.h'
host_headers+='|poll\.h|pwd\.h|grp\.h|dlfcn\.h|pthread\.h|sched\.h|semaphore\.h|syslog\.h|glob\.h'
host_headers+='|fnmatch\.h|wordexp\.h|libgen\.h|ftw\.h|utime\.h|aio\.h|netdb\.h|ncursesw?/.*|n?curses\.h'
host_headers+='|term\.h|(sys|arpa|netinet|linux)/[a-z_/]+\.h'

found="$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<(${host_headers})>" src \
  --include='*.cpp' --include='*.h' | grep -v '^src/platform/' || true)"
if [[ -n "$found" ]]; then
  echo "host headers outside src/platform/ (add a platform call instead):" >&2
  echo "$found" >&2
  exit 1
fi
echo "host door: only src/platform/ includes host headers"
