#!/usr/bin/env bash
# Installs everything the build, the tests and the demo run need on Debian 12.
# Idempotent: packages already present are skipped, npm trees are installed from their lock files
# when those changed since the last install.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  libboost1.81-all-dev libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libfmt-dev
  libsecret-1-dev libgtk-3-dev libwebkit2gtk-4.1-dev libegl-dev libvips-dev libarchive-dev libxcb1-dev
  zlib1g-dev libbrotli-dev liblzma-dev libzstd-dev libbz2-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils imagemagick dbus dbus-x11 gnome-keyring libsecret-tools
  chromium openjdk-17-jdk-headless p7zip-full zstd openssl nginx-light iproute2
)

# One query for the whole list: a query per package costs seconds on a busy machine.
declare -A installed=()
while read -r name status; do
  if [ "$status" = "install ok installed" ]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# An npm tree is installed afresh only when its lock file (or the Node.js version) differs from
# the one of its last install, recorded in a stamp inside the tree (npm ci removes it first).
for dir in ui peers; do
  [ -f "$dir/package.json" ] || continue
  if [ ! -f "$dir/package-lock.json" ]; then
    (cd "$dir" && npm install --no-audit --no-fund --loglevel=error)
    continue
  fi
  stamp="$dir/node_modules/.quorvane-lock-stamp"
  want="$(sha256sum < "$dir/package-lock.json" | cut -d' ' -f1) node $(node --version)"
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] && continue
  (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  printf '%s\n' "$want" > "$stamp"
done
