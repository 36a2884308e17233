#!/usr/bin/env bash
# Builds the native code with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/
# and runs the native tests under them (with a virtual display and a private Secret Service, as
# scripts/test.sh does), the demo in the real window among them (a test this build alone has).
# Any report ends the test that caused it with a failure.
#   bash scripts/sanitize.sh            every native test
#   bash scripts/sanitize.sh -R window  only the tests matching a CTest pattern
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/setup.sh || exit 1
if [ -f ui/package.json ]; then (cd ui && npm run build --silent) || exit 1; fi
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined -Wl,--version-script=$root/scripts/sanitize-exports.map" \
  >/dev/null || exit 1
cmake --build build-sanitize --parallel "${QUORVANE_BUILD_JOBS:-$(nproc)}" || exit 1
bash scripts/make-test-ca.sh build/test-ca || exit 1
export QUORVANE_TEST_CA_DIR="$root/build/test-ca"

# Leaks are reported when a process ends; the suppressions name only memory that system libraries
# keep for the life of the process where the check cannot see it held.
export LSAN_OPTIONS="suppressions=$root/scripts/sanitize.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_init_order=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# A minute-long window stress is part of the run; ask for less while working on one area.
xvfb-run -a -s "-screen 0 1280x800x24" bash scripts/with-session-services.sh \
  ctest --test-dir build-sanitize --output-on-failure --timeout 900 \
  -j "${QUORVANE_BUILD_JOBS:-$(nproc)}" "$@"
