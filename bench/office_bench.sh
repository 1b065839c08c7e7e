#!/usr/bin/env bash
# Head office at scale, against a private PostgreSQL server on this machine (Unix socket
# and 127.0.0.1 only; stopped at the end):
#   1. SIM stores x DAYS day records loaded (server-side INSERT ... SELECT), timed;
#   2. one demo store's nightly push (kps-office push after each of RUNS nights): median,
#      against the floor of a bare psql "SELECT 1" with the same login in the same rounds;
#   3. CONCURRENT demo stores pushing at once, twice (their whole year, then one night):
#      rows lost and duplicated, counted in the database;
#   4. the server's time for "every store's yesterday and period to date" and for "one
#      store's year" (EXPLAIN ANALYZE as the web view's read-only role), median of 11.
# Every loop is bounded in count, and every push in time (timeout 120 s).
#
# usage: bash bench/office_bench.sh [SIM [DAYS [RUNS [CONCURRENT]]]]   (1000 450 21 200)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build/default}
kps=$build/kps
office=$build/kps-office
demo=$build/src/demo/kps-demo
sim=${1:-1000}
days=${2:-450}
runs=${3:-21}
concurrent=${4:-200}

work=$(mktemp -d "${TMPDIR:-/tmp}/kps-office-bench.XXXXXX")
chmod 0755 "$work"
pg=$work/pg
cleanup() {
  bash "$root/scripts/office_pg.sh" stop "$pg" || true
  rm -rf "$work"
}
trap cleanup EXIT

bash "$root/scripts/office_pg.sh" start "$pg" >/dev/null
base="host=$pg/sock port=$(cat "$pg/port")"
admin=$(bash "$root/scripts/office_pg.sh" database "$pg" office)
"$office" init --db "$admin" >/dev/null
sql() { psql "$admin" -X -q -A -t -v ON_ERROR_STOP=1 -c "$1"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# --- 1. the load ------------------------------------------------------------------------
# Simulated stores 1001 up, each with a fiscal year from 2026-01-01 of DAYS days in
# 28-day periods, current date its last day; net sales 3,000-9,000 a day and what follows
# from them (deposit, transactions, average sale, tax, food cost), cash over/short +-5.
start=$(now_ms)
sql "INSERT INTO office.stores (store, name, year_start, current_day, period, period_start)
     SELECT 1000 + g, 'SIM STORE ' || g, date '2026-01-01', date '2026-01-01' + ($days - 1),
            ($days - 1) / 28 + 1, date '2026-01-01' + (($days - 1) / 28) * 28
       FROM generate_series(1, $sim) g"
sql "INSERT INTO office.days (store, business_date, fiscal_year, year_start, period,
       day_of_period, week, day_name, totals)
     SELECT store, date '2026-01-01' + i, 2026, date '2026-01-01', i / 28 + 1, i % 28 + 1,
            i / 7 + 1, to_char(date '2026-01-01' + i, 'DY'),
            ARRAY[ns, round(ns::numeric * 1.06, 2), 0, 0, tc, round(ns::numeric / tc::numeric, 2),
                  0, 0, 0, 0, round(ns::numeric * 0.06, 2), round(ns::numeric * 0.31, 2)]::float8[]
              || array_fill(0::float8, ARRAY[72]) || ARRAY[os]
       FROM (SELECT 1000 + g AS store, i,
                    round((3000 + random() * 6000)::numeric, 2)::float8 AS ns,
                    (200 + floor(random() * 400))::float8 AS tc,
                    round((random() * 10 - 5)::numeric, 2)::float8 AS os
               FROM generate_series(1, $sim) g, generate_series(0, $days - 1) i) r"
sql "VACUUM ANALYZE"
load_ms=$(($(now_ms) - start))
rows=$(sql "SELECT count(*) FROM office.days")
size=$(sql "SELECT pg_size_pretty(sum(pg_total_relation_size(c.oid))) FROM pg_class c
            JOIN pg_inherits i ON i.inhrelid = c.oid WHERE i.inhparent = 'office.days'::regclass")
echo "load: $sim stores x $days days = $rows day rows in $load_ms ms ($size with indexes)"

# --- 2. one store's nightly push ----------------------------------------------------------
store="$work/store001"
"$demo" --today 12-22-2026 --store 001 --name "BENCH STORE" --seed 1 "$store" >/dev/null
(umask 077 && head -c 18 /dev/urandom | base64 >"$store/office.pw")
"$office" store add 1 --db "$admin" --name "BENCH STORE" --password-file "$store/office.pw" >/dev/null
printf 'office = %s dbname=office user=office_store_001\noffice password file = office.pw\n' "$base" >"$store/kps.conf"
(cd "$store" && "$kps" --headless --now "12-22-2026 02:30:00" /DECODE </dev/null >/dev/null 2>&1)
(cd "$store" && "$office" push --night-status 0 >/dev/null)
: >"$work/push.ms"
: >"$work/floor.ms"
for ((i = 1; i <= runs; i++)); do
  day=$(date -u -d "2026-12-22 + $i day" +%m-%d-%Y)
  "$demo" --close-day --seed 1 "$store"
  (cd "$store" && "$kps" --headless --now "$day 02:30:00" /DECODE </dev/null >/dev/null 2>&1)
  start=$(now_ms)
  (cd "$store" && timeout 120 "$office" push --night-status 0 >/dev/null)
  echo $(($(now_ms) - start)) >>"$work/push.ms"
  start=$(now_ms)
  PGPASSWORD=$(cat "$store/office.pw") psql "$base dbname=office user=office_store_001" -X -q -A -t \
    -c "SELECT 1" >/dev/null
  echo $(($(now_ms) - start)) >>"$work/floor.ms"
done
echo "nightly push of one store: median $(median <"$work/push.ms") ms over $runs nights" \
  "(floor, psql SELECT 1 with the store's login: median $(median <"$work/floor.ms") ms)"

# --- 3. stores pushing at once ------------------------------------------------------------
for ((n = 2; n <= concurrent + 1; n++)); do
  number=$(printf '%03d' "$n")
  dir="$work/store$number"
  "$demo" --today 12-22-2026 --store "$number" --name "STORE $number" --seed "$n" "$dir" >/dev/null
  (umask 077 && head -c 18 /dev/urandom | base64 >"$dir/office.pw")
  "$office" store add "$n" --db "$admin" --name "STORE $number" --password-file "$dir/office.pw" >/dev/null
  printf 'office = %s dbname=office user=office_store_%s\noffice password file = office.pw\n' "$base" "$number" >"$dir/kps.conf"
  (cd "$dir" && "$kps" --headless --now "12-22-2026 02:30:00" /DECODE </dev/null >/dev/null 2>&1)
done
pushAll() {
  local n failed=0 pids=()
  for ((n = 2; n <= concurrent + 1; n++)); do
    (cd "$work/store$(printf '%03d' "$n")" && exec timeout 120 "$office" push --night-status 0 >/dev/null 2>>"$work/push.err") &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done
  echo "$failed"
}
check() {
  # Expected: every day from 2026-01-01 to the stores' current date ($1), once each.
  sql "SELECT coalesce(sum(greatest(expected - present, 0)), 0) || ' lost, ' ||
              coalesce(sum(present - distinct_days), 0) || ' duplicated, ' ||
              count(*) FILTER (WHERE expected <> present) || ' stores off'
         FROM (SELECT s.store, date '$1' - date '2026-01-01' + 1 AS expected,
                      count(d.business_date) AS present, count(DISTINCT d.business_date) AS distinct_days
                 FROM office.stores s LEFT JOIN office.days d USING (store)
                WHERE s.store BETWEEN 2 AND $((concurrent + 1)) GROUP BY s.store) t"
}
start=$(now_ms)
failed=$(pushAll)
echo "$concurrent stores pushing their year at once: $failed failed, $(check 2026-12-21), $(($(now_ms) - start)) ms in all"
for ((n = 2; n <= concurrent + 1; n++)); do
  dir="$work/store$(printf '%03d' "$n")"
  "$demo" --close-day --seed "$n" "$dir"
  (cd "$dir" && "$kps" --headless --now "12-23-2026 02:30:00" /DECODE </dev/null >/dev/null 2>&1)
done
start=$(now_ms)
failed=$(pushAll)
echo "$concurrent stores pushing one night at once: $failed failed, $(check 2026-12-22), $(($(now_ms) - start)) ms in all"
if [ -s "$work/push.err" ]; then
  echo "push errors:"
  sort "$work/push.err" | uniq -c | head -5
fi

# --- 4. the web view's questions ----------------------------------------------------------
sql "VACUUM ANALYZE"
sql "CREATE ROLE bench_view LOGIN PASSWORD 'bench-view' IN ROLE kps_office_view" 2>/dev/null || true
view="$base dbname=office user=bench_view"
chain="SELECT s.store, s.name, y.totals[1] AS yesterday, p.net_sales AS period_to_date
         FROM office.stores s
         LEFT JOIN office.days y ON y.store = s.store AND y.business_date = s.current_day
         LEFT JOIN LATERAL (SELECT sum(d.totals[1]) AS net_sales FROM office.days d
                             WHERE d.store = s.store
                               AND d.business_date BETWEEN s.period_start AND s.current_day) p ON true"
# The store's year as the web view asks for it: its dates from its row, then its days.
yearSpan=$(sql "SELECT year_start || ' ' || current_day FROM office.stores WHERE store = 1000 + $sim / 2")
year="SELECT business_date, period, totals FROM office.days
       WHERE store = 1000 + $sim / 2 AND business_date BETWEEN '${yearSpan% *}' AND '${yearSpan#* }'
       ORDER BY business_date"
explain() {
  local i
  : >"$work/explain.ms"
  for ((i = 1; i <= 11; i++)); do
    PGPASSWORD=bench-view psql "$view" -X -q -A -t -c "EXPLAIN (ANALYZE, BUFFERS) $1" >"$work/explain.txt"
    awk '/Planning Time|Execution Time/ {s += $3} END {print s}' "$work/explain.txt" >>"$work/explain.ms"
  done
  echo "$2: median $(median <"$work/explain.ms") ms server time (planning + execution) over 11 runs," \
    "$(sql "SELECT count(*) FROM office.stores") stores"
  sed 's/^/    /' "$work/explain.txt"
}
explain "$chain" "every store's yesterday and period to date"
explain "$year" "one store's year"
