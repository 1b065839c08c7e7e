#!/usr/bin/env bash
# cmake --install puts the two commands and the documentation where a user looks for
# them, and the installed commands run.
#
# usage: bash install_check.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: install_check.sh BUILD_DIR}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/kps bin/kps-demo; do
  [ -x "$prefix/$file" ] || { echo "FAIL: $file is not installed"; exit 1; }
done
for doc in README.md docs/guide.md docs/store.md docs/decode.md docs/run_log.md; do
  [ -f "$prefix/share/doc/kps/$doc" ] || { echo "FAIL: share/doc/kps/$doc is not installed"; exit 1; }
done
"$prefix/bin/kps" --version | grep -q '^kps ' || { echo "FAIL: kps --version"; exit 1; }
"$prefix/bin/kps-demo" --help >/dev/null || { echo "FAIL: kps-demo --help"; exit 1; }
echo "PASS: install"
