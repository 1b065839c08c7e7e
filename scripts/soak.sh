#!/usr/bin/env bash
# The soak: NIGHTS demo nights back to back in one store (default 1000), the clock a day
# later each night (`kps --now`). Each night must end with status 0 and leave no error in
# KPDELOG; after the first night (which empties the message for headquarters, msg.txt)
# only the logs and the printer's output may grow, no file may appear or vanish, and every
# other file keeps its length. At the end the financial file's calendar is
# read: the days posted and the current date, as the calendar says. Not run in CI.
#
# usage: bash scripts/soak.sh [NIGHTS] [BUILD_DIR, default build/default]
set -euo pipefail
cd "$(dirname "$0")/.."
nights=${1:-1000}
build=${2:-build/default}
kps=$(realpath "$build/kps")
demo=$(realpath "$build/src/demo/kps-demo")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
store="$work/store"
"$demo" --today 12-22-2026 "$store" >/dev/null

# Every file with its length, but the ones that grow by design.
lengths() {
  (cd "$store" && find . -type f ! -name KPSRUN.LOG ! -name LPT1.TXT ! -name KPDELOG \
     -printf '%p %s\n' | sort)
}
start=$(date +%s)
for night in $(seq 0 $((nights - 1))); do
  now=$(date -d "2026-12-22 + $night days" "+%m-%d-%Y 02:30:00")
  status=0
  (cd "$store" && "$kps" --headless --now "$now" /DECODE >/dev/null 2>"$work/err.txt") ||
    status=$?
  if [ "$status" -ne 0 ]; then
    echo "night $night ($now): status $status: $(head -c 300 "$work/err.txt")"
    exit 1
  fi
  if [ -s "$store/KPDELOG" ]; then
    echo "night $night ($now): KPDELOG: $(head -c 300 "$store/KPDELOG")"
    exit 1
  fi
  # The first night empties the message for headquarters, as intended; from then on the
  # store's files keep their lengths.
  [ "$night" -eq 0 ] && lengths >"$work/lengths.start"
  lengths >"$work/lengths.now"
  if ! diff -q "$work/lengths.start" "$work/lengths.now" >/dev/null; then
    echo "night $night ($now): a file other than a log changed length, appeared or vanished:"
    diff "$work/lengths.start" "$work/lengths.now" || true
    exit 1
  fi
done
seconds=$(( $(date +%s) - start ))
echo "SOAK $nights nights in ${seconds}s, every one status 0, KPDELOG empty, no file but the" \
     "logs changed length"
echo "SOAK grown: KPSRUN.LOG $(stat -c %s "$store/KPSRUN.LOG") bytes," \
     "LPT1.TXT $(stat -c %s "$store/LPT1.TXT") bytes"
python3 - "$store/DATA/KPDFIN.001" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
records = [data[k:k + 430] for k in range(0, len(data), 430)]
posted = [k + 1 for k, r in enumerate(records) if any(r[0:8])]
current = [(k + 1, r[403:411].decode()) for k, r in enumerate(records) if r[418:419] == b"C"]
last = max(k + 1 for k, r in enumerate(records) if r[403:411] != b"00000000")
print("SOAK calendar: year %s to %s (%d days), current date %s, days posted: %s" % (
    records[0][403:411].decode(), records[last - 1][403:411].decode(), last,
    ", ".join("record %d (%s)" % c for c in current), posted))
PY
