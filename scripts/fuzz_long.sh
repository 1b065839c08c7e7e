#!/usr/bin/env bash
# Runs the libFuzzer targets of fuzz/ for a long time, at most JOBS at once, each a single
# fuzzing process (it stops at its first finding; the script then ends with a failure). Findings land in build/fuzz/findings/<target>-crash-*; the corpus grows in
# build/fuzz/corpus/<target>/ (the seeds in fuzz/corpus/ are only read).
#   bash scripts/fuzz_long.sh [SECONDS per target, default 600] [JOBS, default 4] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
jobs=${2:-4}
shift $(( $# > 2 ? 2 : $# ))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_context_text fuzz_command_line fuzz_settings fuzz_key_script fuzz_key_decoder
           fuzz_mbf fuzz_template_compiler)
fi
cmake --preset fuzz >/dev/null
mkdir -p build/fuzz
# Quiet when it builds; a failed build shows why (clang's warnings are not gcc's).
if ! cmake --build --preset fuzz -j 4 >build/fuzz/build.log 2>&1; then
  grep -E 'error|FAILED' build/fuzz/build.log | head -20 >&2
  echo "fuzz: the fuzz preset did not build (build/fuzz/build.log)" >&2
  exit 1
fi
mkdir -p build/fuzz/findings build/fuzz/logs
run_one() {
  local target=$1
  mkdir -p "build/fuzz/corpus/$target"
  build/fuzz/fuzz/"$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="build/fuzz/findings/$target-" "build/fuzz/corpus/$target" \
    "fuzz/corpus/$target" >"build/fuzz/logs/$target.log" 2>&1
  local status=$?
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "build/fuzz/logs/$target.log" | tail -1 |
         grep -o '[0-9]*$' || echo "?")
  local found
  found=$(ls build/fuzz/findings/ 2>/dev/null | grep -c "^$target-" || true)
  echo "$target: $runs executions, $found findings"
  return "$status"
}
export -f run_one
export seconds
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
