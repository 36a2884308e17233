# Sourced by scripts/run.sh: starts the stand-in LaunchServer, site API and game server (the
# server list ping) on fixed loopback
# ports, points a demo data directory at them, and prints the demo account. The stand-ins read
# their stdin from a pipe whose writing end the launcher inherits, so they stop when the
# launcher exits. Nothing of the user's own launcher data is touched: LOCALAPPDATA is a folder
# under build/.
demo_root="$(pwd)/build/demo"
demo_ls_port=47520
demo_site_port=47521
demo_game_port=47522
mkdir -p "$demo_root"

bash scripts/make-test-ca.sh build/test-ca
export QUORVANE_TEST_CA_DIR="$(pwd)/build/test-ca"
export QUORVANE_EXTRA_CA_FILE="$QUORVANE_TEST_CA_DIR/ca.pem"
export LOCALAPPDATA="$demo_root/appdata"
demo_data="$LOCALAPPDATA/Project Quorvane"
mkdir -p "$demo_data"

# The demo's own settings are kept between runs; only the server addresses are set each time.
DEMO_CONFIG="$demo_data/config.json" DEMO_LS="wss://127.0.0.1:$demo_ls_port/api" \
DEMO_HTTP="https://127.0.0.1:$demo_ls_port" DEMO_SITE="https://quorvane.localhost:$demo_site_port" \
DEMO_GAME_PORT="$demo_game_port" \
node -e '
  const fs = require("fs");
  const file = process.env.DEMO_CONFIG;
  let config = {};
  try { config = JSON.parse(fs.readFileSync(file, "utf8")); } catch {}
  Object.assign(config, {
    ram_gb: config.ram_gb ?? 4,
    gravit_ws_url: process.env.DEMO_LS,
    gravit_http_url: process.env.DEMO_HTTP,
    auth_api_url: process.env.DEMO_SITE,
    auth_api_fallback_urls: [],
    gravit_bearer_token: "",
    game_server_host: "127.0.0.1",
    game_server_port: Number(process.env.DEMO_GAME_PORT),
  });
  fs.writeFileSync(file, JSON.stringify(config, null, 2));
'

# The folders the stand-in LaunchServer serves by directory name (the demo profile's client
# folder "survival" and its asset folder "assets"): the checked-in demo files, copied afresh so
# that files built for the demo (the stand-in game's jars) can be added to the copy.
demo_served="$demo_root/served"
rm -rf "$demo_served"
mkdir -p "$demo_served"
cp -R peers/launchserver/demo-files/. "$demo_served/"
# The game: the stand-in game built with the JDK, as the client jar and as the bootstrap library.
demo_game_jar=build/standin-game/quorvane-standin-game.jar
if [ -f "$demo_game_jar" ]; then
  demo_boot="$demo_served/survival/libraries/cpw/mods/bootstraplauncher/1.1.2"
  mkdir -p "$demo_boot" "$demo_served/launchserver"
  cp "$demo_game_jar" "$demo_served/survival/minecraft.jar"
  cp "$demo_game_jar" "$demo_boot/bootstraplauncher-1.1.2.jar"
  # The launcher's runtime jars (any jar serves the stand-in game).
  cp "$demo_game_jar" "$demo_served/launchserver/launcher-runtime.jar"
  cp "$demo_game_jar" "$demo_served/launchserver/quorvane-authlib-inline.jar"
else
  echo "No stand-in game (no JDK at build time): PLAY will not find a client." >&2
fi
# The profile's Java runtime, published as the LaunchServer's bundle for Java 17: a small runtime
# made once with jlink from the system's JDK.
demo_jre="$demo_root/jre"
if [ ! -f "$demo_jre/jre-bundle.zip" ]; then
  python3 tests/data/java_runtime/pack_jre.py "$demo_jre" >/dev/null \
    || echo "No Java runtime bundle (openjdk-17 with jlink is needed): PLAY will fail at ensure_java." >&2
fi
if [ -f "$demo_jre/jre-bundle.zip" ]; then
  mkdir -p "$demo_served/17"
  cp "$demo_jre/jre-bundle.zip" "$demo_served/17/jre-bundle.zip"
fi

demo_fifo="$demo_root/peers.fifo"
rm -f "$demo_fifo"
mkfifo "$demo_fifo"
# Their standard output records whole request frames (passwords included): it is not kept.
# The LaunchServer signs in the site's players, so accounts registered in the launcher work too,
# and keeps the sessions it issued in the demo folder, so the next run restores the signed-in user.
node peers/launchserver/server.mjs --port=$demo_ls_port --demo --clients="$demo_served" \
  --site-api="https://127.0.0.1:$demo_site_port" \
  --state="$demo_root/launchserver-sessions.json" < "$demo_fifo" \
  > /dev/null 2> "$demo_root/launchserver.log" &
# The site's store (accounts, sessions, news) is kept in the demo folder between runs.
node peers/site-api/server.mjs --port=$demo_site_port --confirm-after-ms=15000 \
  --store-file="$demo_root/site-store.json" < "$demo_fifo" \
  > /dev/null 2> "$demo_root/site-api.log" &
node peers/minecraft/server.mjs --port=$demo_game_port < "$demo_fifo" \
  > /dev/null 2> "$demo_root/game-server.log" &
exec 3> "$demo_fifo"

for port in $demo_ls_port $demo_site_port $demo_game_port; do
  for _ in $(seq 100); do
    (exec 9<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
done
# Every stand-in has opened the pipe once it listens; only then may its name go.
rm -f "$demo_fifo"

cat <<BANNER

  Stand-in servers are up on 127.0.0.1 (LaunchServer :$demo_ls_port, site API :$demo_site_port,
  game server :$demo_game_port).
  Sign in with the demo account:   login  demo    password  demo
  (an administrator: the shield button on the home screen opens the administration panel).
  New accounts can be registered from the sign-in screen; the stand-in site takes a new
  account's e-mail as confirmed 15 seconds after the registration (or confirm it in the panel).
  Demo data folder: $demo_data

BANNER
