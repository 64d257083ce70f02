#!/usr/bin/env bash
# Starts a throw-away local PostgreSQL server for the directory server's tests and prints
# its connection URL (also written to $QUIBO_PG_DIR/url).
#
#   scripts/start-postgres.sh          start (or reuse) the server, print the URL
#   scripts/start-postgres.sh --stop   stop it and delete its data
#
# Typical CI use:
#   export QUIBO_TEST_POSTGRES_URL="$(scripts/start-postgres.sh)"
#
# Environment: QUIBO_PG_DIR (default /tmp/quibo-postgres-$UID), QUIBO_PG_PORT (default: 5432
# when free, else the next free port from 54320). Safe to run again: a running server is reused.
set -euo pipefail

dir="${QUIBO_PG_DIR:-/tmp/quibo-postgres-$(id -u)}"
data="$dir/data"
log="$dir/server.log"
urlfile="$dir/url"
db=quibo
role=quibo
password=quibo

bindir=""
for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
  if [ -x "$d/initdb" ]; then bindir="$d"; break; fi
done
if [ -z "$bindir" ] && command -v initdb >/dev/null; then bindir="$(dirname "$(command -v initdb)")"; fi
if [ -z "$bindir" ]; then
  echo "start-postgres: no PostgreSQL server binaries found (install the postgresql package)" >&2
  exit 1
fi

# PostgreSQL refuses to run as root: run its programs as the postgres user then.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

port_taken() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

running() {
  [ -f "$data/postmaster.pid" ] && as_owner "$bindir/pg_ctl" -D "$data" status >/dev/null 2>&1
}

if [ "${1:-}" = "--stop" ]; then
  if running; then as_owner "$bindir/pg_ctl" -D "$data" -m fast -w stop >/dev/null; fi
  rm -rf "$dir"
  exit 0
elif [ $# -gt 0 ]; then
  echo "usage: $0 [--stop]" >&2
  exit 2
fi

if running && [ -s "$urlfile" ]; then
  cat "$urlfile"
  exit 0
fi

mkdir -p "$dir"
if [ "$(id -u)" -eq 0 ]; then chown postgres: "$dir"; fi

if [ ! -f "$data/PG_VERSION" ]; then
  rm -rf "$data"
  pwfile="$dir/pw"
  echo "$password" >"$pwfile"
  if [ "$(id -u)" -eq 0 ]; then chown postgres: "$pwfile"; fi
  as_owner "$bindir/initdb" -D "$data" -U postgres --auth-local=trust --auth-host=scram-sha-256 \
    --pwfile="$pwfile" -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 || {
    cat "$dir/initdb.log" >&2
    exit 1
  }
  rm -f "$pwfile"
fi

port="${QUIBO_PG_PORT:-}"
if [ -z "$port" ]; then
  port=5432
  if port_taken "$port"; then
    port=54320
    while port_taken "$port"; do port=$((port + 1)); done
  fi
fi

# The socket lives beside the data, so no system folder is needed; fsync is off because the
# data is thrown away (a killed directory server still loses nothing: the kernel keeps it).
as_owner "$bindir/pg_ctl" -D "$data" -l "$log" -w -t 60 \
  -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" \
  start >/dev/null || {
  tail -n 20 "$log" >&2
  exit 1
}

psql_admin() {
  as_owner psql -X -q -v ON_ERROR_STOP=1 -h "$dir" -p "$port" -U postgres -d postgres "$@"
}
if ! psql_admin -tAc "SELECT 1 FROM pg_roles WHERE rolname = '$role'" | grep -q 1; then
  psql_admin -c "CREATE ROLE $role LOGIN PASSWORD '$password'"
fi
if ! psql_admin -tAc "SELECT 1 FROM pg_database WHERE datname = '$db'" | grep -q 1; then
  psql_admin -c "CREATE DATABASE $db OWNER $role"
fi

url="postgresql://$role:$password@127.0.0.1:$port/$db"
echo "$url" >"$urlfile"
echo "$url"
