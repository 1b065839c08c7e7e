#!/usr/bin/env bash
# Head office's web view at scale, on this machine only (a private PostgreSQL server on a
# Unix socket, kps-office serve on 127.0.0.1; both stopped at the end):
#   1. SIM stores x DAYS day records (two fiscal years of 364 days, 13 periods of 28 days,
#      net sales, food cost and cash over/short named in each store's definitions);
#   2. the chain page's server time (its Server-Timing header) and its time over the
#      loopback (curl), median of RUNS, against the floor of the same page's bytes served
#      as a static file by python3 -m http.server; the first page after start-up (the
#      figures computed for every store) on its own;
#   3. the chain page's first paint in headless Chromium (first-contentful-paint), median
#      of RUNS loads;
#   4. CLIENTS concurrent clients for SECONDS (wrk, Debian package wrk; not installed by
#      setup.sh, since CI runs no bench), errors and latency percentiles; the server's RSS
#      before and after.
# Every loop is bounded in count; the load in time.
#
# usage: bash bench/office_web_bench.sh [SIM [DAYS [RUNS [CLIENTS [SECONDS]]]]]   (1000 450 21 50 30)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build/default}
office=$build/kps-office
sim=${1:-1000}
days=${2:-450}
runs=${3:-21}
clients=${4:-50}
seconds=${5:-30}

work=$(mktemp -d "${TMPDIR:-/tmp}/kps-web-bench.XXXXXX")
chmod 0755 "$work"
pg=$work/pg
serverPid=""
floorPid=""
cleanup() {
  [ -n "$serverPid" ] && kill "$serverPid" 2>/dev/null || true
  [ -n "$floorPid" ] && kill "$floorPid" 2>/dev/null || true
  wait 2>/dev/null || true
  bash "$root/scripts/office_pg.sh" stop "$pg" || true
  rm -rf "$work"
}
trap cleanup EXIT

bash "$root/scripts/office_pg.sh" start "$pg" >/dev/null
base="host=$pg/sock port=$(cat "$pg/port")"
admin=$(bash "$root/scripts/office_pg.sh" database "$pg" office)
"$office" init --db "$admin" >/dev/null
sql() { psql "$admin" -X -q -A -t -v ON_ERROR_STOP=1 -c "$1"; }
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# --- 1. the chain --------------------------------------------------------------------------
# Store 1000 + g: fiscal year 2025 from 2025-01-06, 2026 from 2026-01-05; its current date
# day DAYS of the two; one store in a hundred failed last night, one did not report.
start=$(date +%s%N)
sql "INSERT INTO office.stores (store, name, year_start, current_day, period, period_start,
       last_night_date, last_night_status, last_night_at)
     SELECT 1000 + g, 'SIM STORE ' || g, date '2025-01-06' + (($days - 1) / 364) * 364,
            date '2025-01-06' + $days - 1, (($days - 1) % 364) / 28 + 1,
            date '2025-01-06' + ($days - 1) - (($days - 1) % 28),
            date '2025-01-06' + $days - 1 - (g % 100 = 7)::integer, (g % 100 = 3)::integer, now()
       FROM generate_series(1, $sim) g"
sql "INSERT INTO office.field_definitions (store, field, descriptor, reconcile, balance_side,
       gl_account, transfer_percent)
     SELECT 1000 + g, f, CASE f WHEN 1 THEN 'NET SALES' WHEN 12 THEN 'FOOD COST'
                                WHEN 85 THEN 'CASH OVER/SHORT' ELSE 'FIELD ' || f END,
            f = 1, 'D', lpad((4000 + f)::text, 10, '0'), 0
       FROM generate_series(1, $sim) g, generate_series(1, 85) f"
sql "INSERT INTO office.days (store, business_date, fiscal_year, year_start, period,
       day_of_period, week, day_name, totals)
     SELECT store, date '2025-01-06' + i, 2025 + i / 364, date '2025-01-06' + (i / 364) * 364,
            (i % 364) / 28 + 1, i % 28 + 1, (i % 364) / 7 + 1,
            upper(to_char(date '2025-01-06' + i, 'Dy')),
            ARRAY[ns, round(ns::numeric * 1.06, 2), 0, 0, tc, round(ns::numeric / tc::numeric, 2),
                  0, 0, 0, 0, round(ns::numeric * 0.06, 2), round(ns::numeric * 0.31, 2)]::float8[]
              || array_fill(0::float8, ARRAY[72]) || ARRAY[os]
       FROM (SELECT 1000 + g AS store, i,
                    round((3000 + random() * 6000)::numeric, 2)::float8 AS ns,
                    (200 + floor(random() * 400))::float8 AS tc,
                    round((random() * 30 - 15)::numeric, 2)::float8 AS os
               FROM generate_series(1, $sim) g, generate_series(0, $days - 1) i) r"
sql "VACUUM ANALYZE"
echo "load: $sim stores x $days days = $(sql "SELECT count(*) FROM office.days") day rows in" \
  "$((($(date +%s%N) - start) / 1000000)) ms"

# --- the web view ----------------------------------------------------------------------------
(umask 077 && head -c 18 /dev/urandom | base64 >"$work/web.pw")
"$office" user login bench_web --db "$admin" --password-file "$work/web.pw" >/dev/null
password="bench-$RANDOM$RANDOM"
echo "$password" | "$office" user add bench --db "$admin" >/dev/null
"$office" serve --db "$base dbname=office user=bench_web" --password-file "$work/web.pw" \
  --listen 127.0.0.1:0 >"$work/serve.out" 2>"$work/serve.err" &
serverPid=$!
url=""
for _ in $(seq 100); do
  url=$(grep -o 'http://[^ ]*' "$work/serve.out" || true)
  [ -n "$url" ] && break
  sleep 0.1
done
[ -n "$url" ] || { echo "the server did not start: $(cat "$work/serve.err")" >&2; exit 1; }
cookie=$(curl -s -o /dev/null -D - -d "name=bench&password=$password" "${url}signin" |
  sed -n 's/^Set-Cookie: \(kps_session=[0-9a-f]*\).*/\1/p')
rss() { awk '/^VmRSS/ {print $2}' "/proc/$serverPid/status"; }
serverTime() { sed -n 's/^Server-Timing: app;dur=\([0-9.]*\).*/\1/p' "$1"; }

# --- 2. server time ---------------------------------------------------------------------------
curl -s -b "$cookie" -D "$work/h" -o "$work/chain.html" "$url"
echo "first chain page after start-up (every store's figures from the database):" \
  "$(serverTime "$work/h") ms server time, $(wc -c <"$work/chain.html") bytes," \
  "$(grep -c '<tr' "$work/chain.html") rows"
: >"$work/server.ms"
: >"$work/curl.ms"
for ((i = 1; i <= runs; i++)); do
  curl -s -b "$cookie" -D "$work/h" -o /dev/null -w '%{time_total}\n' "$url" |
    awk '{print $1 * 1000}' >>"$work/curl.ms"
  serverTime "$work/h" >>"$work/server.ms"
done
# The floor: the same bytes as a static file over the same loopback.
mkdir -p "$work/static"
cp "$work/chain.html" "$work/static/chain.html"
floorPort=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$floorPort" --bind 127.0.0.1 --directory "$work/static" >/dev/null 2>&1 &
floorPid=$!
: >"$work/floor.ms"
for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$floorPort/chain.html" && break; sleep 0.1; done
for ((i = 1; i <= runs; i++)); do
  curl -s -o /dev/null -w '%{time_total}\n' "http://127.0.0.1:$floorPort/chain.html" |
    awk '{print $1 * 1000}' >>"$work/floor.ms"
done
echo "chain page, $sim stores: median $(median <"$work/server.ms") ms server time," \
  "$(median <"$work/curl.ms") ms by curl over loopback, over $runs requests" \
  "(floor, the same bytes from python3 -m http.server: median $(median <"$work/floor.ms") ms)"

# --- 3. first paint in Chromium -----------------------------------------------------------------
ROOT=$root python3 - "$url" "$password" "$runs" <<'PY'
import os, statistics, sys
sys.path.insert(0, os.path.join(os.environ["ROOT"], "tests", "office"))
from browser import Browser
url, password, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
with Browser() as b:
    b.open(url + "signin")
    b.eval("document.querySelector('input[name=name]').value = 'bench'")
    b.eval(f"document.querySelector('input[name=password]').value = {password!r}")
    b.submit("document.forms[0].submit()")
    paints = []
    for _ in range(runs):
        b.open(url)
        paints.append(b.first_paint_ms())
print(f"first paint of the chain page in headless Chromium: median {statistics.median(paints):.0f} ms"
      f" (min {min(paints):.0f}, max {max(paints):.0f}) over {runs} loads")
PY

# --- 4. concurrent clients ----------------------------------------------------------------------
started=$(rss)
if command -v wrk >/dev/null; then
  # A first run of 5 s lets every worker thread take the memory it works with; the run of
  # SECONDS is then sampled each second.
  wrk -t 4 -c "$clients" -d 5s --timeout 10s -H "Cookie: $cookie" "$url" >/dev/null
  before=$(rss)
  (for ((i = 0; i < seconds; i++)); do sleep 1; rss; done >"$work/rss.kb") &
  sampler=$!
  wrk -t 4 -c "$clients" -d "${seconds}s" --timeout 10s --latency -H "Cookie: $cookie" "$url" >"$work/wrk.txt"
  wait "$sampler"
  requests=$(awk '/requests in/ {print $1}' "$work/wrk.txt")
  errors=$(awk '/Socket errors/ {s = 0; for (i = 3; i <= NF; i += 2) s += $(i + 1); print s}' "$work/wrk.txt")
  non2xx=$(awk '/Non-2xx/ {print $NF}' "$work/wrk.txt")
  echo "$clients clients for $seconds s (wrk, gzip not asked): $requests requests, ${errors:-0} socket errors," \
    "${non2xx:-0} answers not 2xx; latency $(awk '/^ +50%/ {p50 = $2} /^ +99%/ {p99 = $2} END {print "p50 " p50 ", p99 " p99}' "$work/wrk.txt");" \
    "$(awk '/Requests\/sec/ {print $2}' "$work/wrk.txt") requests/s"
  after=$(rss)
  echo "server RSS: $started kB before any load, $before kB after 5 s of it; over the $seconds s:" \
    "$(sort -n "$work/rss.kb" | head -1)-$(sort -n "$work/rss.kb" | tail -1) kB; $after kB after"
else
  echo "$clients clients for $seconds s: not run, wrk is not installed (Debian package wrk)"
fi
