#!/usr/bin/env bash
# Builds the suite, writes the demo store into demo-store/ (once) and starts the suite there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc 2>/dev/null || echo 2)" --target kps kps-demo
[ -d demo-store ] || build/default/src/demo/kps-demo demo-store
cd demo-store
exec ../build/default/kps "$@"
