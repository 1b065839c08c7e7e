# Helpers of the Office tests: a database of their own on the fixture's server, demo
# stores registered with it, their nights and pushes.
#
# The test scripts are run as: bash SCRIPT CASE KPS KPS_OFFICE KPS_DEMO PG_DIR
set -euo pipefail

testCase=$1
kps=$2
office=$3
demo=$4
pgDir=$5
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kps-office-test.XXXXXX")
chmod 0755 "$work"
cleanups=()
cleanup() {
  local c
  for c in "${cleanups[@]}"; do eval "$c" || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($testCase): $*" >&2
  exit 1
}

if ! [ -f "$pgDir/port" ] || ! [ -S "$pgDir/sock/.s.PGSQL.$(cat "$pgDir/port")" ]; then
  if [ "${CI:-}" = true ]; then fail "the Office tests' PostgreSQL server is not running"; fi
  echo "SKIP: no PostgreSQL server for the Office tests (is postgresql installed?)" >&2
  exit 77
fi

# The admin's conninfo for a database (default: the test's own).
admin() {
  echo "host=$pgDir/sock port=$(cat "$pgDir/port") user=office_admin dbname=${1:-$database}"
}
sql() {
  psql "$(admin)" -X -q -A -t -v ON_ERROR_STOP=1 -c "$1"
}

# A database of the test's own, with the schema.
database="t_${testCase//[^a-z0-9]/_}_$$"
psql "$(admin postgres)" -X -q -c "CREATE DATABASE $database" >/dev/null
cleanups+=("psql \"\$(admin postgres)\" -X -q -c 'DROP DATABASE IF EXISTS $database WITH (FORCE)' >/dev/null 2>&1")
"$office" init --db "$(admin)" >/dev/null || fail "kps-office init failed"

# newStore DIR NUMBER NAME SEED: a demo store (today 12-22-2026, its current date 12-21),
# registered at head office, kps.conf pointing there with its password file.
newStore() {
  local dir=$1 number=$2 name=$3 seed=$4
  "$demo" --today 12-22-2026 --store "$number" --name "$name" --seed "$seed" "$dir" >/dev/null
  (umask 077 && echo "pw-$number-$RANDOM$RANDOM" >"$dir/office.pw")
  "$office" store add "$number" --db "$(admin)" --name "$name" --password-file "$dir/office.pw" \
    >/dev/null || fail "store add $number failed"
  storeConf "$dir" "$number" "$(storeServer)"
}

# The store's conninfo of the test's database, without the role.
storeServer() {
  echo "host=$pgDir/sock port=$(cat "$pgDir/port") dbname=$database"
}

# storeConf DIR NUMBER CONNINFO [DATABASE]: kps.conf of the store, its role's login to
# CONNINFO (the role is named after the database: DATABASE_store_NUMBER).
storeConf() {
  printf 'office = %s user=%s_store_%s\noffice password file = office.pw\n' "$3" "${4:-$database}" "$2" >"$1/kps.conf"
}

# night DIR SEED: the night of the store's current date (the demo's first night), or after
# the first, a close of day and the night of the next day. The store's nights so far are
# counted in `closed`.
declare -A closed=()
night() {
  local dir=$1 seed=$2 day
  if [ -z "${closed[$dir]:-}" ]; then
    closed[$dir]=0
  else
    closed[$dir]=$((closed[$dir] + 1))
    "$demo" --close-day --seed "$seed" "$dir" || fail "close of day failed in $dir"
  fi
  day=$(date -u -d "2026-12-22 + ${closed[$dir]} day" +%m-%d-%Y)
  (cd "$dir" && "$kps" --headless --now "$day 02:30:00" /DECODE </dev/null >night.txt 2>&1) ||
    fail "the night of $day in $dir failed: $(tail -3 "$dir/night.txt")"
}

# push DIR [ARGS...]: kps-office push in the store's directory.
push() {
  local dir=$1
  shift
  (cd "$dir" && "$office" push "$@")
}
