#!/usr/bin/env bash
# The map of docs/design.md against the build: every folder of src/ with a CMakeLists.txt
# has a row, and the row's "may use" column names the folders its kps_layer(... USES ...)
# declares, no more and no fewer.
set -euo pipefail
cd "$(dirname "$0")/.."

failed=0
for list in src/*/CMakeLists.txt; do
  folder="$(basename "$(dirname "$list")")"
  declared="$(tr '\n' ' ' <"$list" | grep -oE "kps_layer\(${folder} [^)]*USES[^)]*\)" |
    sed -E 's/.*USES//; s/\)//' | tr ' ' '\n' | grep -v '^$' | sort | tr '\n' ' ' || true)"
  row="$(grep -E "^\| \`${folder}/\` \|" docs/design.md || true)"
  if [[ -z "$row" ]]; then
    echo "docs/design.md: no row for src/${folder}/" >&2
    failed=1
    continue
  fi
  mapped="$(echo "$row" | awk -F'|' '{print $(NF-1)}' | tr ',' '\n' | sed 's/ //g' |
    grep -v -e '^$' -e '^nothing$' | sort | tr '\n' ' ' || true)"
  if [[ "$declared" != "$mapped" ]]; then
    echo "docs/design.md: src/${folder}/ may use '${mapped}' there, '${declared}' in the build" >&2
    failed=1
  fi
done
[[ $failed -eq 0 ]] || exit 1
echo "design map: every folder's edges as the build declares them"
