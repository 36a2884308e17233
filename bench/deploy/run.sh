#!/usr/bin/env bash
# The deploy benchmark: the time from the deploy command to the game's start for an unchanged
# client of the sync benchmark's size (4,000 files, about 900 MB; --small: 400 files, about
# 60 MB), beside the bare LaunchServer round trips of the same run (the run's own request frames
# replayed on fresh connections: handshake, restore, profiles, setProfile, update) and the find
# walk of the client folder. Two cases: the web base publishes the client's server list
# (servers.dat), as a project's web base does, and it does not (every deploy then asks for it
# four times, with the retry waits, before writing the launcher's own list). The stand-in
# LaunchServer serves the client, the stand-in game is the client's jar and the profile's Java
# runtime is the system's. Each time is the best of a few runs. Last line: deploy_s=<s, list
# published> no_list_s=<s, no list> round_trips_s=<s> local_ratio=<deploy_s / round_trips_s>
# find_s=<s> local_vs_find=<(deploy_s - round_trips_s) / find_s>.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
# Sign-in keeps its session in the Secret Service: a private one, never the user's own.
if [ -z "${QUORVANE_PRIVATE_SESSION:-}" ]; then
  exec bash scripts/with-session-services.sh bash "$0" "$@"
fi

mode=full; files=4000; bytes=$((900 * 1000 * 1000)); runs=3
if [ "${1:-}" = "--small" ]; then mode=small; files=400; bytes=$((60 * 1000 * 1000)); fi
cmake --build build --parallel "${QUORVANE_BUILD_JOBS:-$(nproc)}" \
  --target quorvane-invoke standin_game quorvane-bench-sync >/dev/null
game_jar="$root/build/standin-game/quorvane-standin-game.jar"
[ -f "$game_jar" ] || { echo "the stand-in game needs a JDK" >&2; exit 1; }
java_home=$(dirname "$(dirname "$(readlink -f "$(command -v java)")")")

# The sync benchmark's client, generated once per mode and seed.
data="$root/build/bench-data/sync-$mode"
stamp="files=$files bytes=$bytes seed=42"
if [ "$(cat "$data/stamp" 2>/dev/null)" != "$stamp" ]; then
  echo "generating the synthetic client ($mode)..."
  rm -rf "$data"; mkdir -p "$data/www"
  build/bench/quorvane-bench-sync generate --dir "$data/www/client" --manifest "$data/manifest.tsv" \
    --files "$files" --bytes "$bytes" --seed 42
  echo "$stamp" > "$data/stamp"
fi

mkdir -p "$root/build/bench-data"
work=$(mktemp -d "$root/build/bench-data/deploy.XXXXXX")
cleanup() {
  exec 7>&- 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# What the stand-in serves: the client (hard links to the generated files) with the stand-in
# game, the asset index and the runtime jars.
served="$work/served"
mkdir -p "$served"
cp -al "$data/www/client" "$served/bench"
boot="$served/bench/libraries/cpw/mods/bootstraplauncher/1.1.2"
mkdir -p "$boot" "$served/assets/indexes" "$served/launchserver"
# Both root jars, as a Forge client has them: a missing one would be asked for again (with its
# retry waits) at every deploy and measure those waits instead of the deploy's own work.
cp "$game_jar" "$served/bench/minecraft.jar"
cp "$game_jar" "$served/bench/forge.jar"
cp "$game_jar" "$boot/bootstraplauncher-1.1.2.jar"
printf 'exit 0\n' > "$served/bench/standin-script.txt"
printf '{"objects":{}}' > "$served/assets/indexes/5.json"
cp "$game_jar" "$served/launchserver/launcher-runtime.jar"
cp "$game_jar" "$served/launchserver/quorvane-authlib-inline.jar"
# The published server list: one server, as the game's own servers.dat holds it.
python3 - "$served/bench/servers.dat" <<'PY'
import struct, sys
def text(s): b = s.encode(); return struct.pack(">H", len(b)) + b
def tag(kind, name): return bytes([kind]) + text(name)
entry = (tag(8, "name") + text("Bench") + tag(8, "ip") + text("127.0.0.1:25565")
         + tag(1, "acceptTextures") + b"\x01" + tag(1, "hidden") + b"\x00" + b"\x00")
body = tag(10, "") + tag(9, "servers") + bytes([10]) + struct.pack(">i", 1) + entry + b"\x00"
open(sys.argv[1], "wb").write(body)
PY

bash scripts/make-test-ca.sh build/test-ca >/dev/null
export QUORVANE_TEST_CA_DIR="$root/build/test-ca"
export QUORVANE_EXTRA_CA_FILE="$QUORVANE_TEST_CA_DIR/ca.pem"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkfifo "$work/control"
node peers/launchserver/server.mjs --port="$port" --clients="$served" < "$work/control" \
  > "$work/records.jsonl" 2> "$work/launchserver.log" &
exec 7> "$work/control"
for _ in $(seq 100); do
  (exec 9<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
echo '{"profiles":[{"uuid":"b3c4d5e6-0000-4000-8000-00000000be01","title":"Bench","dirName":"bench","version":"1.20.1","assetDir":"assets","assetIndex":"5","javaVersion":"17","mainClass":"com.quorvane.standin.StandInGame","classPath":["minecraft.jar","libraries/cpw/mods/bootstraplauncher/1.1.2/bootstraplauncher-1.1.2.jar"],"servers":[]}]}' >&7

export LOCALAPPDATA="$work/appdata"
launcher_data="$LOCALAPPDATA/Project Quorvane"
mkdir -p "$launcher_data/java"
ln -s "$java_home" "$launcher_data/java/17"
printf '{"ram_gb":2,"gravit_ws_url":"wss://127.0.0.1:%s/api","gravit_http_url":"https://127.0.0.1:%s","gravit_bearer_token":""}' \
  "$port" "$port" > "$launcher_data/config.json"
runner="$root/build/quorvane-invoke"

echo "first deploy (the client is downloaded; not measured)..."
python3 bench/deploy/drive.py "$runner" >/dev/null
client="$launcher_data/clients/bench"
echo "client: $(find "$client" -type f | wc -l) files, $(du -sm "$client" | cut -f1) MB"

deploys=(); no_list=(); trips=(); finds=()
for _ in $(seq "$runs"); do
  from=$(wc -l < "$work/records.jsonl")
  deploys+=("$(python3 bench/deploy/drive.py "$runner")")
  tail -n "+$((from + 1))" "$work/records.jsonl" > "$work/run-records.jsonl"
  read -r rt_ms requests connections < <(node bench/deploy/replay.mjs \
    "wss://127.0.0.1:$port/api" < "$work/run-records.jsonl")
  trips+=("$(python3 -c "print($rt_ms / 1000)")")
  t0=$(date +%s.%N); find "$client" -type f -printf '%s\n' > /dev/null; t1=$(date +%s.%N)
  finds+=("$(python3 -c "print($t1 - $t0)")")
done
# The same client on a web base without a server list (one deploy first to settle the folder).
rm "$served/bench/servers.dat"
python3 bench/deploy/drive.py "$runner" >/dev/null
for _ in $(seq "$runs"); do
  no_list+=("$(python3 bench/deploy/drive.py "$runner")")
done
best() { python3 -c 'import sys; print(f"{min(float(x) for x in sys.argv[1:]):.3f}")' "$@"; }
d=$(best "${deploys[@]}"); n=$(best "${no_list[@]}"); r=$(best "${trips[@]}"); f=$(best "${finds[@]}")
echo "deploy to game start: ${d}s with the server list published, ${n}s without; bare round trips: ${r}s ($requests requests on $connections connections); find walk: ${f}s"
echo "deploy_s=$d no_list_s=$n round_trips_s=$r local_ratio=$(python3 -c "print(f'{$d / $r:.2f}')") find_s=$f local_vs_find=$(python3 -c "print(f'{max($d - $r, 0) / $f:.2f}')")"
