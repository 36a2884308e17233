#!/usr/bin/env bash
# Installs everything the build, the tests and the demo run need on Debian 12.
# Idempotent: packages already present are skipped, npm trees are refreshed from their lock files.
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

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

for dir in ui peers; do
  if [ -f "$dir/package.json" ]; then
    if [ -f "$dir/package-lock.json" ]; then
      (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    else
      (cd "$dir" && npm install --no-audit --no-fund --loglevel=error)
    fi
  fi
done
