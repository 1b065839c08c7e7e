#!/usr/bin/env bash
# Builds the benches and the suite, runs each bench at least five times and prints one
# table: for every measure its median, minimum and maximum, and the median's ratio to the
# median of its bench's floor (a measure outside the suite's code, taken in the same run).
# Below the table: the night's system calls counted by strace, the costing's growth, and
# the idle check of the waiting screens.
#
# usage: bash bench/run.sh [RUNS]        (RUNS: 5 or more, default 5)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
build="$root/build/default"
cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default -j 4 \
  --target kps kps-demo record_scan_bench night_bench kp0cost_bench report_viewer_bench \
  context_text_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
samples="$work/samples"

echo "running the benches ($runs runs each)..." >&2
"$build/bench/record_scan_bench" "$runs" >>"$samples"
"$build/bench/night_bench" "$build/kps" "$runs" >>"$samples"
"$build/bench/kp0cost_bench" "$runs" >>"$samples"
"$build/bench/report_viewer_bench" "$runs" >>"$samples"
"$build/bench/context_text_bench" "$runs" >>"$samples"

# System calls of one whole night, counted by strace.
if command -v strace >/dev/null; then
  "$build/bench/night_bench" --prepare "$work/store"
  (cd "$work/store" &&
    strace -c -f -o "$work/strace" "$build/kps" --headless --now "12-22-2026 02:30:00" /DECODE \
      >/dev/null)
  awk '$NF == "total" { total = $(NF - 2) }
       $NF == "write" { write = $4 } $NF == "newfstatat" { stat = $4 }
       END { printf "note\tnight of 32 devices, strace -c -f: %d system calls (%d write, %d newfstatat)\n", total, write, stat }' \
    "$work/strace" >>"$samples"
else
  printf 'note\tstrace is not installed: no system call count\n' >>"$samples"
fi

if command -v tmux >/dev/null; then
  if bash "$root/bench/idle_syscalls.sh" "$build/kps" "$build/src/demo/kps-demo" >"$work/idle" 2>&1; then
    sed 's/^/note\t/' "$work/idle" >>"$samples"
  else
    sed 's/^/note\t/' "$work/idle" >>"$samples"
    printf 'note\tthe idle check FAILED\n' >>"$samples"
  fi
fi

awk -F '\t' '
  function median(key,    n, i, j, v, t) {
    n = count[key]
    for (i = 1; i <= n; i++) v[i] = value[key, i]
    for (i = 2; i <= n; i++) { t = v[i]; for (j = i - 1; j >= 1 && v[j] > t; j--) v[j + 1] = v[j]; v[j + 1] = t }
    low[key] = v[1]; high[key] = v[n]
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  $1 == "sample" {
    key = $2 SUBSEP $3
    if (!(key in count)) { order[++keys] = key; benchOf[key] = $2; measureOf[key] = $3; unit[key] = $4 }
    value[key, ++count[key]] = $5
    if ($3 ~ /^floor/) floorOf[$2] = key
    next
  }
  $1 == "note" { notes[++noteCount] = $2; next }
  END {
    for (k = 1; k <= keys; k++) med[order[k]] = median(order[k])
    last = ""
    for (k = 1; k <= keys; k++) {
      key = order[k]
      if (benchOf[key] != last) {
        printf "\n%s\n", benchOf[key]
        printf "  %-56s %4s %10s %10s %10s  %s\n", "measure", "runs", "median", "min", "max", "x floor"
        last = benchOf[key]
      }
      ratio = "-"
      f = floorOf[benchOf[key]]
      if (f != "" && f != key && med[f] > 0) ratio = sprintf("%.2f", med[key] / med[f])
      printf "  %-56s %4d %8.2f %s %8.2f %s %8.2f %s  %s\n", measureOf[key], count[key], med[key], unit[key], low[key], unit[key], high[key], unit[key], ratio
    }
    print ""
    for (n = 1; n <= noteCount; n++) print notes[n]
  }' "$samples"

# A daily report to PDF, whole process, beside cat (hyperfine's medians).
if command -v hyperfine >/dev/null && [ -x "$build/kps-data" ]; then
  cmake --build --preset default -j 4 --target kps-data >/dev/null
  echo
  bash "$root/bench/report_pdf_bench.sh" "$((runs * 4))"
fi
