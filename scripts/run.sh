#!/usr/bin/env bash
# The README's run command: installs what is needed, builds what the demo needs (the launcher
# with its page, quorvane-invoke, the stand-in game; scripts/test.sh builds the rest) and opens
# the launcher window with the embedded page. The data directory is the user's own (LOCALAPPDATA
# when set, else the XDG data folder).
#
#   bash scripts/run.sh --peers-only   starts only the stand-in servers, prints the environment
#                                      the launcher (or quorvane-invoke) needs as
#                                      "export NAME=value" lines and keeps them up until stopped
set -euo pipefail
cd "$(dirname "$0")/.."
peers_only=false
if [ "${1:-}" = "--peers-only" ]; then
  peers_only=true
  shift
  # Only the export lines go to standard output (so it can be redirected into a file to source).
  exec 5>&1 1>&2
fi
bash scripts/setup.sh
bash scripts/build.sh demo

# Stand-in servers for a demo without outside servers: a script placed at scripts/demo-peers.sh
# is sourced here to start them (on 127.0.0.1 only) and export what the launcher needs to reach
# them; it may register its own clean-up with `trap`.
if [ -f scripts/demo-peers.sh ]; then
  # shellcheck source=/dev/null
  source scripts/demo-peers.sh
fi

if $peers_only; then
  for name in LOCALAPPDATA QUORVANE_TEST_CA_DIR QUORVANE_EXTRA_CA_FILE; do
    if [ -n "${!name:-}" ]; then printf 'export %s=%q\n' "$name" "${!name}" >&5; fi
  done
  exec 5>&-
  echo "The stand-ins stay up until this command is stopped (Ctrl-C)."
  # They stop when the last holder of their pipe's writing end goes: this shell alone.
  while :; do sleep 3600 3>&-; done
fi

exec build/quorvane-launcher "$@"
