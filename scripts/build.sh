#!/usr/bin/env bash
# Builds the front end and the native programs into build/ (the front end is embedded in the launcher).
#   bash scripts/build.sh             every target: the launcher, its tools, the tests, the benchmarks
#   bash scripts/build.sh TARGET...   only the named CMake targets and what they need (the run
#                                     command asks for `demo`)
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build

# The page is built again only when its inputs changed since its last build: the files under ui/
# (its installed tree by the lock stamp scripts/setup.sh keeps) and the settings its build reads.
if [ -f ui/package.json ]; then
  ui_stamp=build/ui-dist.stamp
  ui_inputs=$( (
    cd ui
    find . \( -path ./node_modules -o -path ./dist -o -path ./e2e-dist -o -path ./artifacts \) -prune \
      -o -type f -print0 | sort -z | xargs -0 sha256sum
    cat node_modules/.quorvane-lock-stamp 2>/dev/null || true
    printf 'site=%s game=%s\n' "${QUORVANE_SITE_HOST:-}" "${QUORVANE_GAME_SERVER_HOST:-}"
  ) | sha256sum | cut -d' ' -f1)
  if [ ! -f ui/dist/index.html ] || [ ! -f "$ui_stamp" ] || [ "$(cat "$ui_stamp")" != "$ui_inputs" ]; then
    rm -f "$ui_stamp"
    (cd ui && npm run build --silent)
    printf '%s\n' "$ui_inputs" > "$ui_stamp"
  fi
fi

# Relative paths in ccache's keys, so a fresh clone elsewhere reuses the cache.
export CCACHE_BASEDIR="$(pwd)" CCACHE_NOHASHDIR=1
# A configured tree configures itself again when its CMake files change; only a new tree, or one
# of another build type, needs the explicit step.
if [ ! -f build/build.ninja ] \
   || ! grep -qx 'CMAKE_BUILD_TYPE:STRING=RelWithDebInfo' build/CMakeCache.txt 2>/dev/null; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build build --parallel "${QUORVANE_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
