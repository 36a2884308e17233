#!/usr/bin/env bash
# Builds the front end and the native programs into build/ (the front end is embedded in the launcher).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -f ui/package.json ]; then
  (cd ui && npm run build --silent)
fi
# Relative paths in ccache's keys, so a fresh clone elsewhere reuses the cache.
export CCACHE_BASEDIR="$(pwd)" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "${QUORVANE_BUILD_JOBS:-$(nproc)}"
