#!/usr/bin/env bash
# The README's run command: installs what is needed, builds everything and opens the launcher
# window with the embedded page. The data directory is the user's own (LOCALAPPDATA when set,
# else the XDG data folder).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh

# Stand-in servers for a demo without outside servers: a script placed at scripts/demo-peers.sh
# is sourced here to start them (on 127.0.0.1 only) and export what the launcher needs to reach
# them; it may register its own clean-up with `trap`.
if [ -f scripts/demo-peers.sh ]; then
  # shellcheck source=/dev/null
  source scripts/demo-peers.sh
fi

exec build/quorvane-launcher "$@"
