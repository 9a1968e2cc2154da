#!/usr/bin/env bash
# Proves the hosted backend's migrations against a real PostgreSQL 15: starts a throwaway
# cluster (a unix socket in a temporary folder, nothing on the network), applies the
# platform's parts (supabase/tests/platform_standin.sql) and then every migration in order,
# stopping at the first error; runs plpgsql_check on every PL/pgSQL function (on each table a
# trigger function serves), which must report nothing; then runs the row-rule cases of
# supabase/tests/backend_cases.sql, which must all pass. The cluster is removed afterwards,
# also when a step fails.
#   tools/check-backend-sql.sh          the whole check
#   tools/check-backend-sql.sh PROGRAM  then runs PROGRAM with the database up (QW_PG_SOCKET:
#                                       its socket folder), as the conformance test needs
#   QW_PG_BIN=/path/to/bin ...           another PostgreSQL 15 installation
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bin="${QW_PG_BIN:-/usr/lib/postgresql/15/bin}"
for tool in initdb pg_ctl psql; do
  if [ ! -x "$bin/$tool" ]; then
    echo "check-backend-sql: $bin/$tool is missing (Debian: postgresql-15)" >&2
    exit 1
  fi
done

work=$(mktemp -d /tmp/qw-pg.XXXXXX)
# initdb refuses to run as root: then the cluster belongs to an unprivileged user.
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  owner=nobody
  chown "$owner" "$work"
  as_owner=(runuser -u "$owner" --)
fi
chmod 700 "$work"

stop() {
  if [ -f "$work/data/postmaster.pid" ]; then
    "${as_owner[@]}" "$bin/pg_ctl" -D "$work/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap stop EXIT
trap "exit 130" INT TERM

"${as_owner[@]}" "$bin/initdb" -D "$work/data" -U postgres --auth=trust --encoding=UTF8 --locale=C.UTF-8 \
  >"$work/initdb.log" 2>&1 || { cat "$work/initdb.log" >&2; exit 1; }
# The process timezone is not the test's business: the database runs on UTC like the hosted one.
"${as_owner[@]}" "$bin/pg_ctl" -D "$work/data" -l "$work/server.log" -w \
  -o "-c listen_addresses= -k $work -c unix_socket_permissions=0777 -c fsync=off -c timezone=UTC -c wal_level=logical" start \
  >/dev/null || { cat "$work/server.log" >&2; exit 1; }

sql() { PGOPTIONS="-c client_min_messages=warning" "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$work" -U postgres -d postgres "$@"; }

sql -f "$root/supabase/tests/platform_standin.sql"
count=0
for migration in "$root"/supabase/migrations/*.sql; do
  sql -f "$migration"
  count=$((count + 1))
done
echo "check-backend-sql: $count migrations applied"

sql -c "create extension plpgsql_check"
# Each function once, a trigger function once per table it serves.
findings=$(sql -At <<'EOF'
with targets as (
  select p.oid as fn, coalesce(t.tgrelid, 0) as rel
    from pg_proc p
    join pg_language l on l.oid = p.prolang and l.lanname = 'plpgsql'
    join pg_namespace n on n.oid = p.pronamespace
    left join pg_trigger t on t.tgfoid = p.oid and not t.tgisinternal
   where n.nspname in ('public', 'private', 'auth', 'storage')
     and (p.prorettype <> 'trigger'::regtype or t.tgrelid is not null)
)
select distinct format($$%s on %s line %s: %s %s (%s) [%s]$$, fn::regprocedure, nullif(rel, 0)::regclass, c.lineno, c.level, c.message, c.detail, c.statement)
  from targets, lateral plpgsql_check_function_tb(fn, rel, extra_warnings => true) c
 order by 1
EOF
)
if [ -n "$findings" ]; then
  echo "check-backend-sql: plpgsql_check reports:" >&2
  echo "$findings" >&2
  exit 1
fi
echo "check-backend-sql: plpgsql_check reports nothing"

# The program rolls back all it does, so the cases below still start from the migrations alone.
if [ $# -gt 0 ]; then
  QW_PG_SOCKET="$work" "$@"
fi

sql -f "$root/supabase/tests/backend_cases.sql"
