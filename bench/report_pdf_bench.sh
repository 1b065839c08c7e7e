#!/usr/bin/env bash
# A 10-page daily report to PDF, whole process (kps-data pdf), beside a floor from outside
# the code: `cat` of the same report (a process that starts, reads the file and writes
# it). Medians of hyperfine's runs (at least RUNS), and the peak memory of one run of each.
# Target: the PDF in under 200 ms.
#
# usage: bash bench/report_pdf_bench.sh [RUNS]     (after a default build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-20}
build="$root/build/default"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/src/demo/kps-demo" "$work/store" >/dev/null
cd "$work/store"
"$build/kps" --headless /DECODE >/dev/null
# Ten pages of the night's daily report, each ended by its form feed as the print engine
# ends them.
for _ in $(seq 1 10); do cat DATA/MON/DAILYITM.R01; printf '\f\r\n'; done >DAILY10.R01
"$build/kps-data" pdf DAILY10.R01 --out "$work/daily10.pdf" >/dev/null
pages=$(pdfinfo "$work/daily10.pdf" | awk '/^Pages:/ {print $2}')
hyperfine -N --warmup 3 --min-runs "$runs" --export-json "$work/times.json" \
  "$build/kps-data pdf DAILY10.R01 --out $work/out.pdf" "cat DAILY10.R01" >/dev/null 2>&1
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
pdf_kb=$(peak "$build/kps-data" pdf DAILY10.R01 --out "$work/out.pdf")
cat_kb=$(peak cat DAILY10.R01)
python3 - "$work/times.json" "$pages" "$pdf_kb" "$cat_kb" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
pdf, floor = (r["median"] * 1000 for r in results)
print(f"report to PDF ({sys.argv[2]} pages): median {pdf:.1f} ms, peak {sys.argv[3]} KiB "
      f"(target < 200 ms: {'met' if pdf < 200 else 'MISSED'})")
print(f"floor, cat of the report:      median {floor:.1f} ms, peak {sys.argv[4]} KiB; "
      f"ratio {pdf / floor:.1f}x")
PY
