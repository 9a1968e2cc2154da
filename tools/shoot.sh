#!/usr/bin/env bash
# Screenshots of the real program over a fresh local stand-in backend, in the light and dark theme.
#
#   tools/shoot.sh [--build DIR] [--seed FILE.json] [--prefs FILE] [--size WxH] [--delay MS] [--admin]
#                 [--tour ID[:STEP]] [--keys "F1 F2"] [--keep] ROUTE OUT_PREFIX
#
# Starts quillworth-devbackend on a free port with its own data folder, signs up a confirmed user,
# marks its first-run set-up done, optionally inserts the rows of FILE.json through the stand-in's
# REST API ({"clients": [{...}, ...], "jobs": [...]}; id, user_id and the time stamps are filled in
# where a row leaves them out; a row may name another row's id by "@<table>:<index>"; a key
# "rpc:<name>" lists the parameters of calls of that procedure instead), then runs the
# program under Xvfb once per theme (--prefs adds FILE's "key=value" lines to the device preferences first) and saves OUT_PREFIX-light.png and OUT_PREFIX-dark.png.
# Everything lives in a temporary folder that is removed afterwards (--keep leaves it and prints it).
# --admin makes the signed-up user an administrator of the stand-in; --tour opts the user into
# one guided tour (from STEP on, when given) so that the shot shows it running. --keys presses
# those keys (Qt key names, space-separated) one by one shortly before the shot.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
seed=""
prefs=""
size="1440x900"
delay=9000
keep=0
admin=0
tour=""
keys=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$(cd "$2" && pwd)"; shift 2 ;;
    --seed) seed="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"; shift 2 ;;
    --prefs) prefs="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    --delay) delay="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    --admin) admin=1; shift ;;
    --tour) tour="$2"; shift 2 ;;
    --keys) keys="$2"; shift 2 ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    *) break ;;
  esac
done
[ $# -eq 2 ] || { sed -n '2,17p' "$0" >&2; exit 2; }
route="$1"
out="$2"
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac

app="$build/src/app/quillworth"
backend="$build/tools/devbackend/quillworth-devbackend"
for f in "$app" "$backend"; do [ -x "$f" ] || { echo "shoot: $f is not built" >&2; exit 1; }; done
for c in curl python3 xvfb-run; do command -v "$c" >/dev/null || { echo "shoot: $c is needed" >&2; exit 1; }; done

tmp="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  if [ "$keep" = 1 ]; then echo "shoot: kept $tmp" >&2; else rm -rf "$tmp"; fi
}
trap cleanup EXIT
mkdir -p "$tmp/backend"
"$backend" --port 0 --data "$tmp/backend" --key-base "$root/tests/features/fixtures/vehicle_keys" >"$tmp/backend.log" 2>&1 &
pid=$!
for _ in $(seq 100); do [ -s "$tmp/backend/.env" ] && break; sleep 0.1; done
[ -s "$tmp/backend/.env" ] || { echo "shoot: the stand-in did not start:" >&2; cat "$tmp/backend.log" >&2; exit 1; }

email="owner@example.com"
password="shoot-$RANDOM-$RANDOM"
ENV_FILE="$tmp/backend/.env" EMAIL="$email" PASSWORD="$password" SEED="$seed" ADMIN="$admin" TOUR="$tour" \
  DB_FILE="$tmp/backend/devbackend.sqlite" python3 - <<'PY'
import json, os, re, urllib.request, uuid, datetime

env = dict(l.strip().split("=", 1) for l in open(os.environ["ENV_FILE"]) if "=" in l)
url, key = env["SUPABASE_URL"].rstrip("/"), env["SUPABASE_ANON_KEY"]

def call(method, path, body, token=None, prefer=None):
    req = urllib.request.Request(url + path, method=method, data=json.dumps(body).encode())
    req.add_header("apikey", key)
    req.add_header("Content-Type", "application/json")
    req.add_header("Authorization", "Bearer " + (token or key))
    if prefer:
        req.add_header("Prefer", prefer)
    with urllib.request.urlopen(req) as r:
        text = r.read().decode()
        return json.loads(text) if text else None

session = call("POST", "/auth/v1/signup", {"email": os.environ["EMAIL"], "password": os.environ["PASSWORD"]})
token, uid = session["access_token"], session["user"]["id"]
now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.%f+00:00")
onboarding = {"setup": {"done": True}, "_flow": {"offered": True}}
if os.environ.get("TOUR"):
    tour_id, _, step = os.environ["TOUR"].partition(":")
    onboarding[tour_id] = {"opted_in": True, "completed": False, "skipped": False, "last_step": step or None}
settings_row = {"user_id": uid, "onboarding": onboarding, "updated_at": now}
if os.environ.get("TOUR"):
    settings_row["show_tutorials"] = True
call("POST", "/rest/v1/user_settings", settings_row, token, "resolution=merge-duplicates,return=minimal")

if os.environ.get("ADMIN") == "1":
    import sqlite3
    con = sqlite3.connect(os.environ["DB_FILE"], timeout=10)
    con.execute("UPDATE dev_users SET app_metadata = json_set(app_metadata, '$.is_admin', json('true')) WHERE id = ?",
                (uid,))
    con.commit()
    con.close()

path = os.environ.get("SEED")
if path:
    tables = json.load(open(path))
    ids = {t: [r.get("id") or str(uuid.uuid4()) for r in rows] for t, rows in tables.items()}
    ref = re.compile(r"^@([a-z_]+):(\d+)$")
    def resolve(v):
        if isinstance(v, str):
            m = ref.match(v)
            return ids[m.group(1)][int(m.group(2))] if m else v
        if isinstance(v, list):
            return [resolve(x) for x in v]
        if isinstance(v, dict):
            return {k: resolve(x) for k, x in v.items()}
        return v
    for table, rows in tables.items():
        # "rpc:<name>": each entry is the parameters of one call of that procedure.
        if table.startswith("rpc:"):
            for params in rows:
                call("POST", "/rest/v1/rpc/" + table[4:], resolve(params), token)
            continue
        for i, row in enumerate(rows):
            row = resolve(row)
            row.setdefault("id", ids[table][i])
            row.setdefault("user_id", uid)
            row.setdefault("created_at", now)
            if not table.endswith("_history"):
                row.setdefault("updated_at", now)
            call("POST", "/rest/v1/" + table, row, token, "return=minimal")
PY

export XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
export QUILLWORTH_PASSWORD="$password" QUILLWORTH_PROBE_HOSTS=localhost QT_QPA_PLATFORM=xcb
# The welcome pages are for a first start on a device, not for these pictures.
mkdir -p "$XDG_CONFIG_HOME/Quillworth"
printf '[General]\nhas_seen_welcome_intro_v1=true\n' >"$XDG_CONFIG_HOME/Quillworth/Quillworth.conf"
[ -z "$prefs" ] || cat "$prefs" >>"$XDG_CONFIG_HOME/Quillworth/Quillworth.conf"
rc=0
for theme in light dark; do
  xvfb-run -a -s "-screen 0 ${size}x24" "$app" --env "$tmp/backend/.env" --instance-name "shoot-$$-$theme" \
    --screenshot-sign-in "$email" --theme "$theme" --route "$route" --window-size "$size" \
    --screenshot-delay "$delay" --screenshot-keys "$keys" --screenshot "$out-$theme.png" >"$tmp/app-$theme.log" 2>&1 || {
    rc=1
    echo "shoot: the $theme run failed; its log:" >&2
    tail -n 30 "$tmp/app-$theme.log" >&2
  }
  grep -h "quillworth: screenshot" "$tmp/app-$theme.log" >&2 || true
done
exit $rc
