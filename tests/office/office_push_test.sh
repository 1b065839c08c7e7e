#!/usr/bin/env bash
# The stores' push to head office against a real PostgreSQL server (the fixture's).
#
# usage: bash office_push_test.sh CASE KPS KPS_OFFICE KPS_DEMO PG_DIR
source "$(dirname "$0")/office_lib.bash"

# Every row of the store's tables with its version (xmin) and place (ctid): a row that
# was rewritten shows a new one.
rowVersions() {
  local table
  for table in stores field_definitions days summaries reports journals nights; do
    sql "SELECT '$table', count(*), md5(coalesce(string_agg(xmin::text || ctid::text, ',' ORDER BY ctid), ''))
         FROM office.$table"
  done
}

# Nights of the demo store pushed, then pushed again (as it stands, and with everything
# sent anew): no row changes.
case_twice() {
  newStore "$work/s1" 001 "MAIN STREET" 11
  for _ in 1 2 3; do
    night "$work/s1" 11
    push "$work/s1" --night-status 0 >/dev/null || fail "a push failed"
  done
  local days
  days=$(sql "SELECT count(*) FROM office.days WHERE store = 1 AND totals[1] <> 0")
  [ "$days" -ge 3 ] || fail "only $days days with sales arrived"
  # Each day's journal entry arrives with it, balanced, as kps journal makes it.
  local journalDays unbalanced
  journalDays=$(sql "SELECT count(DISTINCT business_date) FROM office.journals WHERE store = 1")
  [ "$journalDays" -ge 3 ] || fail "the journals of only $journalDays days arrived"
  unbalanced=$(sql "SELECT count(*) FROM (SELECT business_date FROM office.journals
                    GROUP BY business_date HAVING sum(debit) <> sum(credit)) u")
  [ "$unbalanced" = 0 ] || fail "the journals of $unbalanced days do not balance"
  local before after
  before=$(rowVersions)
  push "$work/s1" | grep -qx "sent to head office: 0 days, 0 reports" || fail "the second push sent something"
  push "$work/s1" --all >/dev/null || fail "the push of everything failed"
  after=$(rowVersions)
  [ "$before" = "$after" ] || fail "a second push changed rows:"$'\n'"$before"$'\n'"$after"
  # What arrived is what the store holds: the current period's net sales.
  local sent held
  sent=$(sql "SELECT round(sum(totals[1])::numeric, 2) FROM office.days d JOIN office.stores s
              USING (store) WHERE d.business_date BETWEEN s.period_start AND s.current_day")
  held=$(sql "SELECT round(sums[1]::numeric, 2) FROM office.summaries ORDER BY business_date DESC LIMIT 1")
  [ "$sent" = "$held" ] || fail "period to date net sales $sent of the days, $held in the summary"
}

# Nights while the office's server is down: each night ends 0, its push says why it sent
# nothing (run log, last job line); the next push sends the backlog.
case_offline() {
  local own="$work/pg"
  bash "$here/../../scripts/office_pg.sh" start "$own" >/dev/null
  cleanups+=("bash '$here/../../scripts/office_pg.sh' stop '$own'")
  local ownAdmin="host=$own/sock port=$(cat "$own/port") user=office_admin dbname=postgres"
  "$office" init --db "$ownAdmin" >/dev/null
  newStore "$work/s1" 001 "MAIN STREET" 21
  "$office" store add 1 --db "$ownAdmin" --name "MAIN STREET" --password-file "$work/s1/office.pw" >/dev/null
  storeConf "$work/s1" 001 "host=$own/sock port=$(cat "$own/port") dbname=postgres" postgres
  night "$work/s1" 21
  push "$work/s1" --night-status 0 >/dev/null || fail "the first push failed"
  bash "$here/../../scripts/office_pg.sh" stop "$own"
  local i status
  for i in 1 2 3; do
    night "$work/s1" 21
    status=0
    push "$work/s1" --night-status 0 2>"$work/err" >/dev/null || status=$?
    [ "$status" = 1 ] || fail "a push to a stopped server ended $status"
    grep -q "^not sent: cannot connect" "$work/err" || fail "no 'not sent' line: $(cat "$work/err")"
  done
  tail -1 "$work/s1/KPSRUN.LOG" | grep -q "KPSPUSH   \*\*\* job not sent: cannot connect" ||
    fail "the run log has no 'not sent' line: $(tail -2 "$work/s1/KPSRUN.LOG")"
  grep -q "KP0DQUE   \*\*\* job ended normally" "$work/s1/KPSRUN.LOG" || fail "the nights did not end normally"
  bash "$here/../../scripts/office_pg.sh" start "$own" >/dev/null
  local line
  line=$(push "$work/s1" --night-status 0) || fail "the push after the server came back failed"
  [ "$line" = "sent to head office: 3 days, 9 reports, night status 0" ] || fail "backlog push: $line"
  local missing
  missing=$(psql "${ownAdmin/dbname=postgres/dbname=postgres}" -X -A -t -c \
    "SELECT count(*) FROM generate_series(date '2026-12-22', date '2026-12-24', '1 day') g
      WHERE NOT EXISTS (SELECT FROM office.days d WHERE d.business_date = g AND d.totals[1] > 0)")
  [ "$missing" = 0 ] || fail "$missing backlogged days did not arrive"
}

# kill -9 of the push at random moments: what the office shows is the night before or the
# whole night, never a part of it; the next push completes it.
case_kill() {
  newStore "$work/s1" 001 "MAIN STREET" 31
  night "$work/s1" 31
  push "$work/s1" --night-status 0 >/dev/null
  local try pid pause complete day cut=0
  for try in $(seq 20); do
    night "$work/s1" 31
    # Everything sent anew, so that the transaction is long enough to be cut.
    (cd "$work/s1" && exec "$office" push --all --night-status 0 >/dev/null 2>&1) &
    pid=$!
    pause=$(printf "0.%03d" $((RANDOM % 150)))
    sleep "$pause"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    # The night of a day is there whole (its day, its summary, its reports) or not at all.
    day=$(date -u -d "2026-12-21 + ${closed[$work/s1]} day" +%F)
    complete=$(sql "SELECT EXISTS (SELECT FROM office.nights WHERE business_date = '$day'),
                           EXISTS (SELECT FROM office.days WHERE business_date = '$day' AND totals[1] > 0),
                           EXISTS (SELECT FROM office.summaries WHERE business_date = '$day'),
                           (SELECT count(*) FROM office.reports WHERE business_date = '$day') = 3")
    case "$complete" in
      "t|t|t|t") ;;
      "f|f|f|f") cut=$((cut + 1)) ;;
      *) fail "try $try: after kill -9 at ${pause}s the office shows part of a night: $complete" ;;
    esac
    push "$work/s1" --night-status 0 >/dev/null || fail "try $try: the push after the kill failed"
    complete=$(sql "SELECT count(*) FROM office.nights n JOIN office.stores s USING (store)
                     WHERE n.business_date = s.current_day AND s.current_day = '$day'")
    [ "$complete" = 1 ] || fail "try $try: the push after the kill did not complete the night"
  done
  echo "kill -9 came before the commit in $cut of 20 tries"
}

# Store 002's role cannot write store 001's rows, nor read them, nor push as store 001.
case_rls() {
  newStore "$work/s1" 001 "MAIN STREET" 41
  newStore "$work/s2" 002 "SECOND STREET" 42
  night "$work/s1" 41
  push "$work/s1" --night-status 0 >/dev/null
  local as2="$(storeServer) user=${database}_store_002"
  local out
  export PGPASSWORD
  PGPASSWORD=$(cat "$work/s2/office.pw")
  out=$(psql "$as2" -X -A -t -v ON_ERROR_STOP=1 -c \
    "INSERT INTO office.days (store, business_date, fiscal_year, year_start, period, day_of_period,
       week, day_name, totals) VALUES (1, '2026-12-30', 2026, '2026-01-01', 12, 30, 53, 'WED',
       array_fill(0::float8, ARRAY[85]))" 2>&1) && fail "store 002 inserted a day of store 001"
  grep -q "row-level security" <<<"$out" || fail "the insert was refused for another reason: $out"
  out=$(psql "$as2" -X -A -t -c "UPDATE office.days SET totals[1] = 0 WHERE store = 1" 2>&1)
  [ "$out" = "" ] || grep -q "^UPDATE 0$" <<<"$out" || fail "store 002's update of store 001: $out"
  out=$(psql "$as2" -X -A -t -c "UPDATE office.stores SET name = 'X' WHERE store = 1" 2>&1)
  grep -q "UPDATE 0" <<<"$out" || fail "store 002 renamed store 001: $out"
  out=$(psql "$as2" -X -A -t -c "DELETE FROM office.days WHERE store = 1" 2>&1) &&
    fail "store 002 deleted store 001's days: $out"
  out=$(psql "$as2" -X -A -t -c "SELECT count(*) FROM office.days WHERE store = 1" 2>&1)
  [ "$out" = 0 ] || fail "store 002 reads store 001's days: $out"
  unset PGPASSWORD
  [ "$(sql "SELECT count(*) FROM office.days WHERE store = 1 AND totals[1] > 0")" -ge 1 ] ||
    fail "store 001's days are gone"
  # Store 001's directory with store 002's login: refused, nothing sent.
  cp "$work/s2/office.pw" "$work/s1/office.pw"
  storeConf "$work/s1" 002 "$(storeServer)"
  push "$work/s1" --all 2>"$work/err" >/dev/null && fail "store 001 pushed with store 002's login"
  grep -q "not sent: store 001 is not registered at head office for this login" "$work/err" ||
    fail "the refusal says: $(cat "$work/err")"
}

# A store name with quotes, semicolons and markup arrives as it is.
case_hostile_name() {
  local name=$'O\'Brien "Grill"; <script>'
  newStore "$work/s1" 001 "$name" 51
  night "$work/s1" 51
  push "$work/s1" --night-status 0 >/dev/null || fail "the push failed"
  local arrived
  arrived=$(sql "SELECT name FROM office.stores WHERE store = 1")
  [ "$arrived" = "$name" ] || fail "the name arrived as [$arrived], not [$name]"
  # The summary's title holds the first 20 characters of the name, as the store's own does.
  sql "SELECT title FROM office.summaries" | grep -qF "001 ${name:0:20} " ||
    fail "the summary title lost the name: $(sql "SELECT title FROM office.summaries")"
}

# The password: a file only its owner may read, never shown; a connection string with a
# password in it is refused; a wrong password is refused without being shown.
case_password() {
  newStore "$work/s1" 001 "MAIN STREET" 61
  night "$work/s1" 61
  local secret
  secret=$(cat "$work/s1/office.pw")
  chmod 0644 "$work/s1/office.pw"
  push "$work/s1" 2>"$work/err" >/dev/null && fail "a password file others may read was used"
  grep -q "must be mode 0600" "$work/err" || fail "the refusal says: $(cat "$work/err")"
  chmod 0600 "$work/s1/office.pw"
  printf 'office = %s user=%s_store_001 password=%s\n' "$(storeServer)" "$database" "$secret" >"$work/s1/kps.conf"
  push "$work/s1" 2>"$work/err" >/dev/null && fail "a password in the connection string was used"
  grep -q "holds a password; put it in the password file" "$work/err" || fail "says: $(cat "$work/err")"
  storeConf "$work/s1" 001 "$(storeServer)"
  echo "wrong-$secret" >"$work/s1/office.pw"
  push "$work/s1" 2>"$work/err" >/dev/null && fail "a wrong password was taken"
  grep -q "password authentication failed" "$work/err" || fail "says: $(cat "$work/err")"
  echo "$secret" >"$work/s1/office.pw"
  push "$work/s1" >/dev/null || fail "the right password was refused"
  ! grep -rqF "$secret" "$work/err" "$work/s1/KPSRUN.LOG" "$work/s1/night.txt" ||
    fail "the password was written to a log"
}

# A newer schema than the program knows is refused by init and by push; init twice is
# one migration.
case_schema() {
  newStore "$work/s1" 001 "MAIN STREET" 71
  night "$work/s1" 71
  "$office" init --db "$(admin)" | grep -q "nothing to do" || fail "a second init migrated again"
  # The night has pushed its day already (its after-step): the refused push adds none.
  local before
  before=$(sql "SELECT count(*) FROM office.days")
  sql "INSERT INTO office.schema_version (version) VALUES (99)"
  "$office" init --db "$(admin)" 2>"$work/err" && fail "init took a newer schema"
  grep -q "newer than this kps-office knows" "$work/err" || fail "init says: $(cat "$work/err")"
  push "$work/s1" 2>"$work/err" >/dev/null && fail "push wrote into a newer schema"
  grep -q "not sent: the database's schema is version 99, newer" "$work/err" ||
    fail "push says: $(cat "$work/err")"
  [ "$(sql "SELECT count(*) FROM office.days")" = "$before" ] || fail "days arrived in a newer schema"
}

"case_$testCase"
echo "ok: $testCase"
