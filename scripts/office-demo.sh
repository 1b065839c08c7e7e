#!/usr/bin/env bash
# Head office with 20 demo stores: a private PostgreSQL server in a folder of its own
# (Unix socket and 127.0.0.1 only), the office schema, 20 demo stores with sales of their
# own, 90 nights for each (each night's close of day moves the store's current date on)
# and every night pushed to the office. The server is stopped when the script ends.
#
# At the end it starts the web view over the 20 stores on 127.0.0.1 (port 8080, or WEB_PORT)
# and prints its address and a password made for this run.
#
# usage: bash scripts/office-demo.sh [DIR]     (DIR: where the server and stores go;
#        a new temporary folder by default)
# BUILD=build/default picks the build whose kps, kps-office and kps-demo run.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build/default}
kps=$build/kps
office=$build/kps-office
demo=$build/src/demo/kps-demo
for program in "$kps" "$office" "$demo"; do
  [ -x "$program" ] || { echo "office-demo: build first ($program is missing)" >&2; exit 1; }
done

work=${1:-$(mktemp -d "${TMPDIR:-/tmp}/kps-office-demo.XXXXXX")}
mkdir -p "$work"
work=$(cd "$work" && pwd)
chmod 0755 "$work"
pg="$work/pg"
stores=20
nights=90

web=""
cleanup() {
  if [ -n "$web" ]; then kill "$web" 2>/dev/null || true; wait "$web" 2>/dev/null || true; fi
  bash "$root/scripts/office_pg.sh" stop "$pg" || true
  echo "office-demo: servers stopped; the stores stay in $work"
}
trap cleanup EXIT

bash "$root/scripts/office_pg.sh" start "$pg" >/dev/null
admin=$(bash "$root/scripts/office_pg.sh" database "$pg" office)
"$office" init --db "$admin"
server="host=$pg/sock port=$(cat "$pg/port") dbname=office"

names=("MAIN STREET" "HARBOUR ROAD" "STATION SQUARE" "ELM AVENUE" "MILL LANE" "NORTH GATE"
       "RIVERSIDE" "MARKET PLACE" "HIGH STREET" "PARK ROAD" "CHURCH STREET" "OLD TOWN"
       "AIRPORT WEST" "UNIVERSITY" "LAKE SHORE" "HILLTOP" "SOUTH MALL" "BRIDGE STREET"
       "CANAL WHARF" "KING'S CROSSING")

# One store: written as the demo of 09-02-2026 (its current date 09-01), registered at the
# office with a password of its own, then its nights, each pushed with the night's status.
runStore() {
  local n=$1 number dir status i day
  number=$(printf '%03d' "$n")
  dir="$work/store$number"
  "$demo" --today 09-02-2026 --store "$number" --name "${names[$((n - 1))]}" --seed "$n" --force "$dir" >/dev/null
  (umask 077 && head -c 18 /dev/urandom | base64 >"$dir/office.pw")
  "$office" store add "$n" --db "$admin" --name "${names[$((n - 1))]}" --password-file "$dir/office.pw" >/dev/null
  printf 'office = %s user=office_store_%s\noffice password file = office.pw\n' "$server" "$number" >"$dir/kps.conf"
  for ((i = 0; i < nights; i++)); do
    [ "$i" = 0 ] || "$demo" --close-day --seed "$n" "$dir"
    day=$(date -u -d "2026-09-02 + $i day" +%m-%d-%Y)
    status=0
    (cd "$dir" && "$kps" --headless --now "$day 02:30:00" /DECODE </dev/null >night.txt 2>&1) || status=$?
    (cd "$dir" && "$office" push --night-status "$status" >/dev/null) ||
      echo "office-demo: store $number, night of $day: $(tail -1 "$dir/KPSRUN.LOG")" >&2
  done
  echo "store $number: $nights nights pushed"
}

echo "office-demo: $stores stores x $nights nights in $work"
started=$(date +%s)
for ((n = 1; n <= stores; n++)); do
  runStore "$n" &
  # Four stores at a time: the machine is shared.
  while [ "$(jobs -rp | wc -l)" -ge 4 ]; do wait -n; done
done
wait
echo "office-demo: done in $(($(date +%s) - started)) s"

psql "$admin" -X -P pager=off -c "
  SELECT s.store, s.name, s.current_day, s.last_night_status AS night,
         round(sum(d.totals[1]) FILTER (WHERE d.business_date = s.current_day)::numeric, 2) AS yesterday,
         round(sum(d.totals[1]) FILTER (WHERE d.business_date >= s.period_start)::numeric, 2) AS period_to_date,
         count(*) FILTER (WHERE d.totals[1] <> 0) AS days_with_sales
    FROM office.stores s JOIN office.days d USING (store)
   GROUP BY s.store ORDER BY s.store"

# The web view: its login of the read-only role, and a user "demo" with a password made now.
(umask 077 && head -c 18 /dev/urandom | base64 >"$work/web.pw")
"$office" user login office_web --db "$admin" --password-file "$work/web.pw" >/dev/null
password=$(head -c 12 /dev/urandom | base64 | tr '+/' 'xy')
echo "$password" | "$office" user add demo --db "$admin" >/dev/null
"$office" serve --db "$server user=office_web" --password-file "$work/web.pw" \
  --listen "127.0.0.1:${WEB_PORT:-8080}" >"$work/web.log" 2>&1 &
web=$!
for _ in $(seq 50); do
  grep -q "listening on" "$work/web.log" && break
  kill -0 "$web" 2>/dev/null || { echo "office-demo: the web view did not start: $(cat "$work/web.log")" >&2; exit 1; }
  sleep 0.1
done
echo "office-demo: the web view: $(grep -o 'http://[^ ]*' "$work/web.log")  user demo, password $password"
echo "office-demo: the database: psql \"$admin\""
if [ -t 0 ]; then
  echo "office-demo: Enter stops both servers"
  read -r _
else
  wait "$web"
fi
