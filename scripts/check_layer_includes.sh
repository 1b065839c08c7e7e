#!/usr/bin/env bash
# Every include of a suite header in a folder of src/ names a folder that the folder may
# see. The build's include roots refuse the others in every .cpp; this also covers a
# header that no .cpp of its own folder includes.
#   check_layer_includes.sh SRC_DIR FOLDER=SEEN,SEEN,... ...
set -euo pipefail
src="$1"
shift
status=0
for rule in "$@"; do
  folder="${rule%%=*}"
  grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' \
    "$src/$folder"/*.h "$src/$folder"/*.cpp 2>/dev/null |
    awk -v folder="$folder" -v seen=",${rule#*=}," -v src="$src/" '
      { included = $0; sub(/^[^"]*"/, "", included); sub(/\/.*/, "", included)
        if (index(seen, "," included ",") == 0) {
          where = $0; sub(/"[^"]*$/, "\"", where); sub("^" src, "src/", where)
          print where ": " folder " may not use " included "/"; bad = 1 } }
      END { exit bad }' >&2 || status=1
done
exit "$status"
