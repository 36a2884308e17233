#!/usr/bin/env bash
# Runs one benchmark: bash bench/run.sh NAME [ARGS...]. A benchmark is a folder bench/NAME/ with
# a run.sh (and, when it has sources, the program quorvane-bench-NAME built here first). Its
# last line of output is its result.
set -euo pipefail
cd "$(dirname "$0")/.."
available=$(for f in bench/*/run.sh; do basename "$(dirname "$f")"; done | tr '\n' ' ')
name=${1:-}
if [ -z "$name" ] || [ ! -f "bench/$name/run.sh" ]; then
  echo "usage: bash bench/run.sh NAME [ARGS...]; benchmarks: $available" >&2
  exit 2
fi
shift
export CCACHE_BASEDIR="$(pwd)" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if compgen -G "bench/$name/*.cpp" >/dev/null; then
  cmake --build build --parallel "${QUORVANE_BUILD_JOBS:-$(nproc)}" --target "quorvane-bench-$name"
fi
exec bash "bench/$name/run.sh" "$@"
