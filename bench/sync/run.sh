#!/usr/bin/env bash
# The sync benchmark: a seeded synthetic client (log-normal file sizes; 4,000 files and about
# 900 MB, 400 files and about 60 MB with --small, or 40,000 files of the same 900 MB with
# --scale, as a large modpack with its assets has) served over HTTP by Debian's nginx on
# loopback, and three measurements, each beside the peer command on the same files:
#   cold    a sync into an empty folder    vs curl --parallel --parallel-max 6
#   check   the check of an unchanged folder (sizes only)   vs find -printf '%s\n'
#   repair  every file verified by SHA-1    vs sha1sum with xargs -P $(nproc)
# plus the peak resident memory of the cold sync above the idle process. Each time is the best
# of a few runs; ours is the operation's own time (the launcher is already running), the peer's
# the wall time of its command. Last line: cold=<ratio> check=<ratio> repair=<ratio> rss_mb=<MB>.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)

mode=full; files=4000; bytes=$((900 * 1000 * 1000)); runs=3
case "${1:-}" in
  "") ;;
  --small) mode=small; files=400; bytes=$((60 * 1000 * 1000)) ;;
  --scale) mode=scale; files=40000 ;;
  *) echo "usage: bash bench/run.sh sync [--small|--scale]" >&2; exit 2 ;;
esac
bin="$root/build/bench/quorvane-bench-sync"
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx_bin" ] || { echo "nginx is missing: run scripts/setup.sh" >&2; exit 1; }

# The client is generated once per mode and seed, then reused.
data="$root/build/bench-data/sync-$mode"
stamp="files=$files bytes=$bytes seed=42"
if [ "$(cat "$data/stamp" 2>/dev/null)" != "$stamp" ]; then
  echo "generating the synthetic client ($mode)..."
  rm -rf "$data"; mkdir -p "$data/www"
  "$bin" generate --dir "$data/www/client" --manifest "$data/manifest.tsv" \
    --files "$files" --bytes "$bytes" --seed 42
  echo "$stamp" > "$data/stamp"
fi
echo "client: $(wc -l < "$data/manifest.tsv") files, $(du -sm "$data/www/client" | cut -f1) MB"

work=$(mktemp -d "$root/build/bench-data/run.XXXXXX")
nginx_pid=""
cleanup() {
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
user_line=""
[ "$(id -u)" -eq 0 ] && user_line="user root;"
mkdir -p "$work/nginx"
cat > "$work/nginx/nginx.conf" <<CONF
$user_line
worker_processes 2;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 100000;
  keepalive_timeout 60s;
  default_type application/octet-stream;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$port;
    root $data/www;
  }
}
CONF
"$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
for _ in $(seq 50); do
  curl -s -o /dev/null "http://127.0.0.1:$port/" && break
  sleep 0.1
done
base="http://127.0.0.1:$port"

# The peer's list for curl: every file to its place under the folder.
awk -F'\t' -v base="$base" -v out="$work/peer" \
  '{ printf "url = \"%s/client/%s\"\noutput = \"%s/%s\"\n", base, $1, out, $1 }' \
  "$data/manifest.tsv" > "$work/curl.cfg"

now() { date +%s.%N; }
best() { python3 -c 'import sys; print(min(float(x) for x in sys.argv[1:]))' "$@"; }
ratio() { python3 -c 'import sys; print(f"{float(sys.argv[1]) / float(sys.argv[2]):.2f}")' "$1" "$2"; }
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" <<<"$2"; }

# The served files are read once first, so that neither side pays for bringing them back into
# the page cache; each side then starts just after the other's folder was removed.
find "$data/www" -type f -exec cat {} + > /dev/null
cold_ours=(); cold_peer=(); rss=()
for _ in $(seq $runs); do
  rm -rf "$work/ours" "$work/peer"; sync
  t0=$(now); curl -s --parallel --parallel-max 6 --create-dirs -K "$work/curl.cfg"; t1=$(now)
  cold_peer+=("$(python3 -c "print($t1 - $t0)")")
  rm -rf "$work/peer"; sync
  out=$("$bin" cold --manifest "$data/manifest.tsv" --base "$base" --dest "$work/ours")
  cold_ours+=("$(field seconds "$out")"); rss+=("$(field rss_mb "$out")")
done
co=$(best "${cold_ours[@]}"); cp=$(best "${cold_peer[@]}")
echo "cold:   ours ${co}s  curl --parallel ${cp}s"

# Both sides look at the same unchanged folder, warm in the page cache.
check="-"; repair="-"
if "$bin" check --manifest "$data/manifest.tsv" --dir "$work/ours" >/dev/null 2>&1; then
  check_ours=(); check_peer=(); repair_ours=(); repair_peer=()
  for _ in $(seq $runs); do
    out=$("$bin" check --manifest "$data/manifest.tsv" --dir "$work/ours")
    check_ours+=("$(field seconds "$out")")
    t0=$(now); find "$work/ours" -type f -printf '%s\n' > /dev/null; t1=$(now)
    check_peer+=("$(python3 -c "print($t1 - $t0)")")
    out=$("$bin" repair --manifest "$data/manifest.tsv" --dir "$work/ours")
    repair_ours+=("$(field seconds "$out")")
    t0=$(now)
    (cd "$work/ours" && find . -type f -print0 | xargs -0 -n 32 -P "$(nproc)" sha1sum > /dev/null)
    t1=$(now)
    repair_peer+=("$(python3 -c "print($t1 - $t0)")")
  done
  ko=$(best "${check_ours[@]}"); kp=$(best "${check_peer[@]}")
  ro=$(best "${repair_ours[@]}"); rp=$(best "${repair_peer[@]}")
  echo "check:  ours ${ko}s  find ${kp}s"
  echo "repair: ours ${ro}s  sha1sum -P$(nproc) ${rp}s"
  check=$(ratio "$ko" "$kp"); repair=$(ratio "$ro" "$rp")
else
  echo "check, repair: the local checks are not built yet"
fi
rss_mb=$(python3 -c 'import sys; print(f"{max(float(x) for x in sys.argv[1:]):.1f}")' "${rss[@]}")
echo "cold=$(ratio "$co" "$cp") check=$check repair=$repair rss_mb=$rss_mb"
