#!/usr/bin/env bash
# cmake --install puts the commands, the documentation and the bundled report templates
# where a user looks for them, and the installed commands run and name them.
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
source=$(cd "$(dirname "$0")/.." && pwd)
for template in "$source"/reports/*.RPT; do
  name=$(basename "$template")
  cmp -s "$template" "$prefix/share/kps/reports/$name" ||
    { echo "FAIL: share/kps/reports/$name is not installed"; exit 1; }
done
"$prefix/bin/kps" --version | grep -q '^kps ' || { echo "FAIL: kps --version"; exit 1; }
"$prefix/bin/kps" -h | grep -q '/DECODE ' || { echo "FAIL: kps -h does not name /DECODE"; exit 1; }
"$prefix/bin/kps-demo" --help >/dev/null || { echo "FAIL: kps-demo --help"; exit 1; }
# A directory without a store: the refusal names the installed guide and templates.
mkdir "$prefix/nostore"
if (cd "$prefix/nostore" && "$prefix/bin/kps" --headless) 2>"$prefix/refusal"; then
  echo "FAIL: kps ran in a directory without a store"; exit 1
fi
grep -qF "$prefix/share/doc/kps/docs/store.md" "$prefix/refusal" ||
  { echo "FAIL: the refusal does not name the installed docs:"; cat "$prefix/refusal"; exit 1; }
grep -qF "$prefix/share/kps/reports" "$prefix/refusal" ||
  { echo "FAIL: the refusal does not name the installed templates"; exit 1; }
# A new store gets the bundled templates, compiled.
"$prefix/bin/kps-demo" --empty "$prefix/store" --store 1 --name "MAIN STREET" >/dev/null
for template in "$source"/reports/*.RPT; do
  stem=$(basename "$template" .RPT)
  [ -f "$prefix/store/DATA/$stem.RPT" ] && [ -f "$prefix/store/DATA/$stem.PRE" ] ||
    { echo "FAIL: kps-demo --empty did not put $stem.RPT, compiled, into the store"; exit 1; }
done
echo "PASS: install"
