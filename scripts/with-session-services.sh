#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring (the Secret
# Service) and a throw-away home, so tests never touch the user's own keyring or files.
set -euo pipefail
if [ -z "${QUORVANE_PRIVATE_SESSION:-}" ]; then
  home=$(mktemp -d)
  export QUORVANE_PRIVATE_SESSION=1 HOME="$home" XDG_DATA_HOME="$home/.local/share"
  export XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
  export XDG_RUNTIME_DIR="$home/run"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  rc=0
  dbus-run-session -- "$0" "$@" || rc=$?
  # A WebKit helper may still be writing its shader cache: the clean-up never decides the result.
  rm -rf "$home" 2>/dev/null || { sleep 1; rm -rf "$home" 2>/dev/null || true; }
  exit $rc
fi
# A password on stdin creates and unlocks the default "login" collection (an empty one makes
# the daemon ask a graphical prompter instead). The keyring lives in the throw-away home.
eval "$(head -c 16 /dev/urandom | base64 | tr -d '\n' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
export GNOME_KEYRING_CONTROL
exec "$@"
