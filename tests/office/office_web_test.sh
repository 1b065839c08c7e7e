#!/usr/bin/env bash
# Head office's web view against the fixture's PostgreSQL server, looked at in headless
# Chromium (tests/office/web_check.py) and asked with curl.
#
# usage: bash office_web_test.sh CASE KPS KPS_OFFICE KPS_DEMO PG_DIR [SHOTS_DIR]
source "$(dirname "$0")/office_lib.bash"
shots=${6:-$work}

browserNeeded() {
  if command -v chromium >/dev/null || command -v chromium-headless-shell >/dev/null; then return 0; fi
  if [ "${CI:-}" = true ]; then fail "chromium is not installed, and CI must run the browser tests"; fi
  echo "SKIP: chromium is not installed (Debian package chromium); the browser tests did not run" >&2
  exit 77
}

# The chain of the tests, in the test's database:
#   001 MAIN STREET       three nights, each pushed (status 0)
#   002 <script>...       one night: it did not report the last two
#   003 THIRD AVENUE      three nights, the last one failed (status 1)
#   004 NEVER SENT        registered, nothing sent
#   005 TWO YEARS         two fiscal years of days written straight into the database
#                         (13 periods of 28 days), its last night that of the others
chainSetup() {
  newStore "$work/s1" 001 "MAIN STREET" 11
  newStore "$work/s2" 002 "<script>alert(1)</script>" 12
  newStore "$work/s3" 003 "THIRD AVENUE" 13
  local i status
  for i in 1 2 3; do
    night "$work/s1" 11
    push "$work/s1" --night-status 0 >/dev/null || fail "a push of store 001 failed"
    night "$work/s3" 13
    status=0
    [ "$i" = 3 ] && status=1
    push "$work/s3" --night-status "$status" >/dev/null || fail "a push of store 003 failed"
  done
  night "$work/s2" 12
  push "$work/s2" --night-status 0 >/dev/null || fail "the push of store 002 failed"
  (umask 077 && echo "pw-4-$RANDOM$RANDOM" >"$work/s4.pw" && echo "pw-5-$RANDOM$RANDOM" >"$work/s5.pw")
  "$office" store add 4 --db "$(admin)" --name "NEVER SENT" --password-file "$work/s4.pw" >/dev/null
  "$office" store add 5 --db "$(admin)" --name "TWO YEARS" --password-file "$work/s5.pw" >/dev/null
  sql "WITH last AS (SELECT max(last_night_date) AS d FROM office.stores)
       UPDATE office.stores SET current_day = last.d, year_start = last.d - 121, period = 5,
              period_start = last.d - 9, last_night_date = last.d, last_night_status = 0,
              last_night_at = now()
         FROM last WHERE store = 5" >/dev/null
  sql "INSERT INTO office.field_definitions (store, field, descriptor, reconcile, balance_side,
         gl_account, transfer_percent)
       SELECT 5, f, CASE f WHEN 1 THEN 'NET SALES' WHEN 12 THEN 'FOOD COST'
                           WHEN 85 THEN 'CASH OVER/SHORT' ELSE 'FIELD ' || f END,
              f = 1, CASE WHEN f % 2 = 0 THEN 'D' ELSE 'C' END, lpad((4000 + f)::text, 10, '0'), 0
         FROM generate_series(1, 85) f" >/dev/null
  # Day i of the two years: i = 0 is the first day of fiscal year 2025; the current date is
  # day 10 of period 5 of fiscal year 2026 (364 + 121).
  sql "WITH s AS (SELECT current_day - 121 - 364 AS first FROM office.stores WHERE store = 5)
       INSERT INTO office.days (store, business_date, fiscal_year, year_start, period,
         day_of_period, week, day_name, totals)
       SELECT 5, s.first + i, 2025 + i / 364, s.first + (i / 364) * 364, (i % 364) / 28 + 1,
              i % 28 + 1, (i % 364) / 7 + 1, upper(to_char(s.first + i, 'Dy')),
              ARRAY[ns] || array_fill(0::float8, ARRAY[10]) || ARRAY[round(ns::numeric * 0.3, 2)::float8]
                || array_fill(1.25::float8, ARRAY[72])
                || ARRAY[CASE WHEN i = 485 THEN -25.5 ELSE round((random() * 8 - 4)::numeric, 2)::float8 END]
         FROM s, generate_series(0, 485) i,
              LATERAL (SELECT round((2000 + random() * 4000 + i)::numeric, 2)::float8 AS ns) v" >/dev/null
}

# webUser NAME PASSWORD [STORES]: a user of the web view.
webUser() {
  local extra=()
  [ -n "${3:-}" ] && extra=(--stores "$3")
  echo "$2" | "$office" user add "$1" --db "$(admin)" "${extra[@]}" >/dev/null || fail "user add $1 failed"
}

# startServer [OPTIONS...]: kps-office serve on a free loopback port with a login of the
# read-only role; sets $url.
startServer() {
  local role="${database}_web" password
  password="web-$RANDOM$RANDOM$RANDOM"
  (umask 077 && echo "$password" >"$work/web.pw")
  "$office" user login "$role" --db "$(admin)" --password-file "$work/web.pw" >/dev/null ||
    fail "user login $role failed"
  cleanups+=("psql \"\$(admin postgres)\" -X -q -c 'DROP ROLE IF EXISTS $role' >/dev/null 2>&1")
  "$office" serve --db "$(storeServer) user=$role" --password-file "$work/web.pw" \
    --listen 127.0.0.1:0 "$@" >"$work/serve.out" 2>"$work/serve.err" &
  local pid=$!
  # The server goes before the database it reads (cleanups run in order).
  cleanups=("kill $pid; wait $pid" "${cleanups[@]}")
  local tries
  for tries in $(seq 100); do
    url=$(grep -o 'https\?://[^ ]*' "$work/serve.out" || true)
    [ -n "$url" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the server ended: $(cat "$work/serve.err")"
    sleep 0.1
  done
  fail "the server did not say where it listens"
}

check() {
  python3 "$here/web_check.py" "$1" "$url" "$(admin)" "$shots" || fail "the browser's check $1 failed"
}

# The chain page's figures are the sums of the day records; stores that did not report or
# failed come first, marked; a sort by net sales; a screenshot.
case_chain() {
  browserNeeded
  chainSetup
  webUser anna "anna-password-1"
  startServer
  check chain
}

# The store page: the chart of 13 periods against the year before, the day's 85 fields by
# their names, the report archive with a report's text in a monospace view; a screenshot.
case_store() {
  browserNeeded
  chainSetup
  webUser anna "anna-password-1"
  startServer
  check store
}

# Each table's CSV, fetched by the browser, holds the table's cells.
case_csv() {
  browserNeeded
  chainSetup
  webUser anna "anna-password-1"
  startServer
  check csv
}

# A store named <script>alert(1)</script> shows its name as text; nothing runs.
case_hostile_name() {
  browserNeeded
  chainSetup
  webUser anna "anna-password-1"
  startServer
  check hostile_name
}

# A user limited to stores 1 and 2 sees only those; store 3 by its URL is refused (403).
case_limited() {
  browserNeeded
  chainSetup
  webUser area "area-password-1" 1,2
  startServer
  check limited
  # The same refusal without the browser, for each of the store's pages.
  local cookie
  cookie=$(curl -s -o /dev/null -D - -d 'name=area&password=area-password-1' "${url}signin" |
    sed -n 's/^Set-Cookie: \(kps_session=[0-9a-f]*\).*/\1/p')
  [ -n "$cookie" ] || fail "no session for area"
  local path code
  for path in store/3 store/3/day.csv store/3/periods.csv store/3/reports.csv store/3/journal.csv \
      "store/3/report?date=2026-12-21&folder=MON&name=DAILYITM.R01" store/03; do
    code=$(curl -s -o /dev/null -w '%{http_code}' -b "$cookie" "$url$path")
    [ "$code" = 403 ] || fail "$path answered $code to a user limited to stores 1 and 2"
  done
  code=$(curl -s -o /dev/null -w '%{http_code}' -b "$cookie" "${url}store/1")
  [ "$code" = 200 ] || fail "store/1 answered $code to its area manager"
}

# A wrong password fails, slowly, the same way as an unknown user; no page without a
# session; the users' command refuses what it must.
case_wrong_password() {
  browserNeeded
  chainSetup
  webUser anna "anna-password-1"
  startServer
  check wrong_password
  local wrong unknown start took
  start=$(date +%s%N)
  wrong=$(curl -s -w '%{http_code}' -d 'name=anna&password=anna-password-2' "${url}signin")
  took=$((($(date +%s%N) - start) / 1000000))
  [ "$took" -ge 900 ] || fail "a wrong password was answered in $took ms"
  start=$(date +%s%N)
  unknown=$(curl -s -w '%{http_code}' -d 'name=bob&password=anna-password-2' "${url}signin")
  took=$((($(date +%s%N) - start) / 1000000))
  [ "$took" -ge 900 ] || fail "an unknown user was answered in $took ms"
  [ "$wrong" = "$unknown" ] || fail "a wrong password and an unknown user are answered differently"
  grep -q '401$' <<<"$wrong" || fail "a wrong password was not refused"
  # A crowd of wrong sign-ins: a few are checked at a time, the rest told to come back
  # (503) at once; none signs in, and the right password still does afterwards.
  local i codes crowd=()
  for i in $(seq 12); do
    curl -s -m 30 -o /dev/null -w '%{http_code}\n' -d "name=anna&password=guess-$i" "${url}signin" >"$work/crowd.$i" &
    crowd+=($!)
  done
  wait "${crowd[@]}"
  codes=$(cat "$work"/crowd.* | sort | uniq -c | tr -s ' ' | tr '\n' ' ')
  grep -q ' 503' <<<"$codes" || fail "12 sign-ins at once were all checked: $codes"
  ! grep -qv '^\(401\|503\)$' "$work"/crowd.* || fail "a crowd of sign-ins answered: $codes"
  [ "$(curl -s -o /dev/null -w '%{http_code}' -d 'name=anna&password=anna-password-1' "${url}signin")" = 303 ] ||
    fail "the right password was refused after the crowd"
  local code
  for path in "" chain.csv store/1 store/1/day.csv; do
    code=$(curl -s -o /dev/null -w '%{http_code}' -b "kps_session=00ff" "$url$path")
    [ "$code" = 303 ] || fail "/$path answered $code without a session"
  done
  echo "short" | "$office" user add carl --db "$(admin)" 2>"$work/err" && fail "a short password was taken"
  grep -q "at least 8 characters" "$work/err" || fail "user add says: $(cat "$work/err")"
  echo "long-enough" | "$office" user add "bad name" --db "$(admin)" 2>/dev/null && fail "a bad name was taken"
  echo "long-enough" | "$office" user add dora --stores 1,x --db "$(admin)" 2>/dev/null && fail "a bad store list was taken"
  [ "$(sql "SELECT count(*) FROM office.web_users")" = 1 ] || fail "a refused user was added"
  # A login that may write is no login for the web view.
  "$office" serve --db "$(admin)" --listen 127.0.0.1:0 2>"$work/err" && fail "serve ran with the owner's login"
  grep -q "may change the office's tables" "$work/err" || fail "serve says: $(cat "$work/err")"
}

# With a certificate the view speaks TLS and its cookie is Secure.
case_tls() {
  chainSetup
  webUser anna "anna-password-1"
  openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 2 \
    -keyout "$work/key.pem" -out "$work/cert.pem" >/dev/null 2>&1 || fail "openssl made no certificate"
  startServer --cert "$work/cert.pem" --key "$work/key.pem"
  [[ "$url" = https://127.0.0.1:* ]] || fail "the TLS server says $url"
  local headers
  headers=$(curl -s -k -o /dev/null -D - -d 'name=anna&password=anna-password-1' "${url}signin")
  grep -qi '^Set-Cookie: kps_session=[0-9a-f]\{64\}; Path=/; Max-Age=[0-9]*; HttpOnly; SameSite=Strict; Secure' <<<"$headers" ||
    fail "the TLS cookie: $headers"
  curl -s -o /dev/null "${url/https/http}signin" && fail "the TLS server answered plain HTTP"
  return 0
}

"case_$testCase"
echo "ok: $testCase"
