#!/usr/bin/env bash
# The private PostgreSQL server of the Office tests: start or stop it in DIR.
#
# usage: pg_fixture.sh start|stop DIR
# Without PostgreSQL the tests are skipped (exit 77) with a message, except under CI=true,
# where they fail: CI installs PostgreSQL (scripts/setup.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
status=0
bash "$here/../../scripts/office_pg.sh" "$1" "$2" >/dev/null || status=$?
if [ "$status" = 77 ]; then
  if [ "${CI:-}" = true ]; then
    echo "FAIL: PostgreSQL is not installed, and CI must run the Office tests" >&2
    exit 1
  fi
  echo "SKIP: PostgreSQL is not installed (Debian package postgresql); the Office tests did not run" >&2
  exit 77
fi
exit "$status"
