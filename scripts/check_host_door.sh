#!/usr/bin/env bash
# Only src/platform/ touches the host: fails when any other file of src/ includes a POSIX
# header, <filesystem>, the terminal library, the C time header or a sanitizer's, or reads
# one of the host's clocks. The suite's code reaches the host through the platform's
# interfaces (Disk, Clock, ProcessRunner, host_file.h, ...) so that tests can put fakes in
# their place. Tests and benchmarks may use the host directly.
set -euo pipefail
cd "$(dirname "$0")/.."

host_headers='unistd\.h|fcntl\.h|filesystem|dirent\.h|spawn\.h|signal\.h|csignal|termios\.h'
host_headers+='|poll\.h|pwd\.h|grp\.h|dlfcn\.h|pthread\.h|sched\.h|semaphore\.h|syslog\.h|glob\.h'
host_headers+='|fnmatch\.h|wordexp\.h|libgen\.h|ftw\.h|utime\.h|aio\.h|netdb\.h|ncursesw?/.*|n?curses\.h'
host_headers+='|term\.h|ctime|time\.h|(sys|arpa|netinet|linux|sanitizer)/[a-z_/]+\.h'
host_clocks='steady_clock|system_clock|high_resolution_clock|clock_gettime|gettimeofday'

outside_platform() {
  grep -rnE "$1" src --include='*.cpp' --include='*.h' | grep -v '^src/platform/' || true
}

failed=0
found="$(outside_platform "^[[:space:]]*#[[:space:]]*include[[:space:]]*<(${host_headers})>")"
if [[ -n "$found" ]]; then
  echo "host headers outside src/platform/ (add a platform call instead):" >&2
  echo "$found" >&2
  failed=1
fi
found="$(outside_platform "\b(${host_clocks})\b")"
if [[ -n "$found" ]]; then
  echo "host clocks outside src/platform/ (the platform's Clock::nowMicros() instead):" >&2
  echo "$found" >&2
  failed=1
fi
[[ $failed -eq 0 ]] || exit 1
echo "host door: only src/platform/ includes host headers and reads the host's clocks"
