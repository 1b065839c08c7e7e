#!/usr/bin/env bash
# CI: builds the libFuzzer targets with clang and runs each for a few seconds over its seed
# corpus. Skipped (with a word) when no clang with libFuzzer is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang++-16 >/dev/null; then
  echo "fuzz: clang++-16 is not installed; skipped"
  exit 0
fi
exec bash scripts/fuzz_long.sh "${1:-5}" 4
