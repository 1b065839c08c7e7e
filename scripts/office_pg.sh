#!/usr/bin/env bash
# A private PostgreSQL server for the office demo, tests and benches, in a folder of its
# own: listening on a Unix socket in that folder and on 127.0.0.1 only.
#
#   office_pg.sh start DIR [PORT]   initdb (first time) and start; prints the admin conninfo
#   office_pg.sh stop DIR           stop it (fast shutdown)
#   office_pg.sh env DIR            the conninfo of a running server
#   office_pg.sh database DIR NAME  database NAME made on the running server (when it is
#                                   not there yet); prints its admin conninfo
#
# The database's owner "office_admin" logs in over the socket without a password (the
# socket's folder is open to the server's user only); every other role, over the socket
# or TCP, with a SCRAM password. Run as root, the server runs as the unprivileged user
# "nobody" (PostgreSQL refuses to run as root). Exit status 77: no PostgreSQL installed.
set -euo pipefail

command=${1:-}
dir=${2:-}
[ -n "$command" ] && [ -n "$dir" ] || { echo "usage: office_pg.sh start|stop|env|database DIR [PORT|NAME]" >&2; exit 2; }

pg_bin() {
  local bin
  for bin in /usr/lib/postgresql/*/bin; do
    [ -x "$bin/initdb" ] && { echo "$bin"; return 0; }
  done
  return 1
}

as_server_user() {
  if [ "$(id -u)" = 0 ]; then
    # runuser keeps the environment small and needs no password.
    runuser -u nobody -- "$@"
  else
    "$@"
  fi
}

conninfo() {
  echo "host=$dir/sock port=$(cat "$dir/port") dbname=postgres user=office_admin"
}

case "$command" in
  start)
    bin=$(pg_bin) || { echo "office_pg.sh: PostgreSQL is not installed (initdb not found)" >&2; exit 77; }
    port=${3:-}
    mkdir -p "$dir"
    # Run as root, the server's user must reach the folder: a build tree inside a private
    # folder (a clone made with mktemp) keeps it out, so the folder then stands in /tmp
    # and DIR links to it.
    if [ "$(id -u)" = 0 ] && [ ! -L "$dir" ] && ! runuser -u nobody -- test -x "$dir" 2>/dev/null; then
      rmdir "$dir" 2>/dev/null || { echo "office_pg.sh: $dir is not reachable by nobody and not empty" >&2; exit 1; }
      ln -s "$(mktemp -d /tmp/kps-office-pg.XXXXXX)" "$dir"
    fi
    dir=$(cd "$dir" && pwd -P)
    # A server started again keeps its port (the stores' settings name it).
    if [ -z "$port" ] && [ -f "$dir/port" ]; then port=$(cat "$dir/port"); fi
    if [ -z "$port" ]; then
      port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    fi
    echo "$port" > "$dir/port"
    mkdir -p "$dir/sock"
    chmod 0700 "$dir/sock"
    [ "$(id -u)" = 0 ] && chown nobody "$dir" "$dir/sock"
    if [ ! -f "$dir/data/PG_VERSION" ]; then
      as_server_user "$bin/initdb" -D "$dir/data" -U office_admin -A trust \
        -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 ||
        { echo "office_pg.sh: initdb failed: $(tail -3 "$dir/initdb.log")" >&2; exit 1; }
      {
        echo "local all office_admin trust"
        echo "local all all scram-sha-256"
        echo "host all all 127.0.0.1/32 scram-sha-256"
      } > "$dir/data/pg_hba.conf"
      [ "$(id -u)" = 0 ] && chown nobody "$dir/data/pg_hba.conf"
    fi
    # Already running (a test run that was stopped early): it serves as it is.
    if [ -f "$dir/data/postmaster.pid" ] && as_server_user "$bin/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; then
      conninfo
      exit 0
    fi
    touch "$dir/server.log"
    [ "$(id -u)" = 0 ] && chown nobody "$dir/server.log"
    as_server_user "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
      -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir/sock -c max_connections=300 -c shared_buffers=256MB" \
      start >/dev/null 2>&1 || { echo "office_pg.sh: the server did not start: $(tail -3 "$dir/server.log")" >&2; exit 1; }
    conninfo
    ;;
  stop)
    bin=$(pg_bin) || exit 0
    [ -d "$dir" ] || exit 0
    dir=$(cd "$dir" && pwd -P)
    [ -f "$dir/data/postmaster.pid" ] || exit 0
    as_server_user "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 30 stop >/dev/null 2>&1 || true
    ;;
  env)
    dir=$(cd "$dir" && pwd -P)
    conninfo
    ;;
  database)
    name=${3:?usage: office_pg.sh database DIR NAME}
    dir=$(cd "$dir" && pwd -P)
    admin=$(conninfo)
    # The name is the caller's own word, passed as a psql variable, never spliced into SQL.
    # (psql interpolates variables in what it reads, not in -c.)
    if [ -z "$(psql "$admin" -X -A -t -v name="$name" <<<"SELECT 1 FROM pg_database WHERE datname = :'name'")" ]; then
      psql "$admin" -X -q -v ON_ERROR_STOP=1 -v name="$name" <<<'CREATE DATABASE :"name"' >/dev/null
    fi
    echo "${admin/dbname=postgres/dbname=$name}"
    ;;
  *)
    echo "usage: office_pg.sh start|stop|env|database DIR [PORT|NAME]" >&2
    exit 2
    ;;
esac
