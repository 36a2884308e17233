#!/usr/bin/env bash
# The window benchmark: the launcher (its test build, whose page driver reports the first paint)
# signed in to a stand-in LaunchServer and idle at its home screen, beside a bare WebKitGTK window
# with a one-line page, both under Xvfb in one run. Measured for each: the time from the start of
# the program to the first painted frame, the CPU time of the whole process tree (the program and
# its WebKit processes) over an idle stretch, and the tree's proportional set size (PSS) at rest.
# Then a second start hands the page an update that is checking, and the CPU time is measured
# again on the update screen.
# Last line: idle_cpu=<percent of one core at the home screen> pss_ratio=<launcher / bare>
# ready_ratio=<launcher's time to first paint / bare> update_cpu=<percent of one core on the
# update screen>.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
if [ -z "${DISPLAY:-}" ] || [ -z "${QUORVANE_PRIVATE_SESSION:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" bash scripts/with-session-services.sh bash "$0" "$@"
fi
idle_seconds=${QUORVANE_BENCH_IDLE_SECONDS:-20}
(cd ui && npm run build --silent >/dev/null)
cmake --build build --parallel "${QUORVANE_BUILD_JOBS:-2}" --target quorvane-launcher-test quorvane-invoke >/dev/null
bash scripts/make-test-ca.sh build/test-ca >/dev/null
export QUORVANE_TEST_CA_DIR="$root/build/test-ca" QUORVANE_EXTRA_CA_FILE="$root/build/test-ca/ca.pem"

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

now_ms() { date +%s%3N; }
# The process and every descendant.
tree() {
  local all=("$1") i=0
  while [ $i -lt ${#all[@]} ]; do
    for c in $(cat /proc/"${all[$i]}"/task/*/children 2>/dev/null); do all+=("$c"); done
    i=$((i + 1))
  done
  echo "${all[@]}"
}
# Clock ticks of user and system time used by the tree.
ticks() {
  local sum=0 p
  for p in $(tree "$1"); do
    read -r -a f < "/proc/$p/stat" 2>/dev/null || continue
    sum=$((sum + f[13] + f[14]))
  done
  echo $sum
}
pss_kb() {
  local sum=0 p v
  for p in $(tree "$1"); do
    v=$(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null || echo 0)
    sum=$((sum + ${v:-0}))
  done
  echo $sum
}
idle_cpu() {  # PID -> percent of one core over the idle stretch
  local hz t0 t1
  hz=$(getconf CLK_TCK)
  t0=$(ticks "$1"); sleep "$idle_seconds"; t1=$(ticks "$1")
  awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$idle_seconds" 'BEGIN { printf "%.1f", 100 * d / hz / s }'
}
wait_line() {  # FILE PATTERN -> the first matching line (two minutes at most)
  for _ in $(seq 1200); do
    if line=$(grep -m1 -E "$2" "$1" 2>/dev/null); then echo "$line"; return 0; fi
    sleep 0.1
  done
  echo "no line matching $2 in $1" >&2; cat "$1" >&2; return 1
}

# A signed-in demo user whose first run is done, so that the start ends at the home screen.
# The stand-in stops when its input closes, that is when this script ends.
mkfifo "$work/ls.in"
node peers/launchserver/server.mjs --demo < "$work/ls.in" > "$work/ls.out" 2> "$work/ls.err" &
pids+=($!)
exec 7> "$work/ls.in"
port=$(wait_line "$work/ls.out" '"port"' | grep -o '"port":[0-9]*' | head -1 | cut -d: -f2)
export LOCALAPPDATA="$work/appdata"
# The runner writes the whole default settings file; only the LaunchServer address changes.
build/quorvane-invoke get_ram_gb > /dev/null 2>&1
BENCH_CONFIG="$LOCALAPPDATA/Project Quorvane/config.json" BENCH_WS="wss://127.0.0.1:$port/api" node -e '
  const fs = require("fs");
  const file = process.env.BENCH_CONFIG;
  const config = JSON.parse(fs.readFileSync(file, "utf8"));
  fs.writeFileSync(file, JSON.stringify({ ...config, gravit_ws_url: process.env.BENCH_WS }));
'
build/quorvane-invoke --batch > "$work/invoke.out" <<'IN'
set_onboarding_done {"done":true}
gravit_login {"login":"demo","password":"demo","authId":"std"}
IN
grep -q '"ok"' "$work/invoke.out" || { echo "the demo sign-in failed" >&2; cat "$work/invoke.out" >&2; exit 1; }

# The bare window.
start=$(now_ms)
"$root/build/bench/quorvane-bench-window" > "$work/bare.out" 2>/dev/null &
bare=$!; pids+=($bare)
bare_ready=$(( $(wait_line "$work/bare.out" '^painted ' | cut -d' ' -f2) - start ))
sleep 3
bare_cpu=$(idle_cpu $bare)
bare_pss=$(pss_kb $bare)
kill $bare; wait $bare 2>/dev/null || true

# The launcher, its page driven by the window tests' helpers and this benchmark's hook.
cat tests/data/window/hook_helpers.js bench/window/painted_hook.js > "$work/hook.js"
export QUORVANE_TEST_HOOK="$work/hook.js"
start=$(now_ms)
"$root/build/quorvane-launcher-test" > "$work/launcher.out" 2> "$work/launcher.err" &
launcher=$!; pids+=($launcher)
line=$(wait_line "$work/launcher.out" '^\[test-hook\] start ')
launcher_ready=$(( $(sed -E 's/.*"painted":([0-9]+).*/\1/' <<<"$line") - start ))
grep -q '"home":true' <<<"$line" || { echo "the launcher did not reach its home screen: $line" >&2; exit 1; }
sleep 3
launcher_cpu=$(idle_cpu $launcher)
launcher_pss=$(pss_kb $launcher)

# The update screen: a second start hands over to the first, whose driver then shows it.
"$root/build/quorvane-launcher-test" > /dev/null 2>&1
line=$(wait_line "$work/launcher.out" '^\[test-hook\] after-focus ')
grep -q '"update":true' <<<"$line" || { echo "the launcher did not show its update screen: $line" >&2; exit 1; }
sleep 3
update_cpu=$(idle_cpu $launcher)

echo "bare:     ready ${bare_ready} ms, idle cpu ${bare_cpu} %, pss $((bare_pss / 1024)) MB"
echo "launcher: ready ${launcher_ready} ms, idle cpu ${launcher_cpu} %, pss $((launcher_pss / 1024)) MB," \
  "update screen cpu ${update_cpu} %"
awk -v c="$launcher_cpu" -v lp="$launcher_pss" -v bp="$bare_pss" -v lr="$launcher_ready" -v br="$bare_ready" \
  -v u="$update_cpu" \
  'BEGIN { printf "idle_cpu=%.1f pss_ratio=%.2f ready_ratio=%.2f update_cpu=%.1f\n", c, lp / bp, lr / br, u }'
