#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test: the native tests under CTest
# (with a virtual display and a private Secret Service), then the front end's unit and browser tests.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/setup.sh || exit 1
bash scripts/build.sh || exit 1
bash scripts/make-test-ca.sh build/test-ca || exit 1
export QUORVANE_TEST_CA_DIR="$root/build/test-ca"

passed=0; failed=0
# Adds the "N passed" and "N failed" figures of the last summary line that matches $2.
count() {  # count LOG LINE_REGEX
  local line p f
  line=$(sed 's/\x1b\[[0-9;]*m//g' "$1" | grep -E "$2" | tail -n1)
  p=$(grep -Eo '[0-9]+ passed' <<<"$line" | grep -Eo '[0-9]+'); f=$(grep -Eo '[0-9]+ failed' <<<"$line" | grep -Eo '[0-9]+')
  passed=$((passed + ${p:-0})); failed=$((failed + ${f:-0}))
}
status=0
logs=$(mktemp -d)

echo "== native tests (ctest)"
xvfb-run -a -s "-screen 0 1280x800x24" bash scripts/with-session-services.sh \
  ctest --test-dir build --output-on-failure --timeout 300 -j "${QUORVANE_BUILD_JOBS:-$(nproc)}" 2>&1 | tee "$logs/ctest.log"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
total=$(grep -Eo 'tests failed out of [0-9]+' "$logs/ctest.log" | grep -Eo '[0-9]+$' | tail -n1)
nfail=$(grep -Eo '[0-9]+ tests failed out of' "$logs/ctest.log" | grep -Eo '^[0-9]+' | tail -n1)
passed=$((passed + ${total:-0} - ${nfail:-0})); failed=$((failed + ${nfail:-0}))

if [ -f ui/package.json ]; then
  echo "== front-end unit tests (vitest)"
  (cd ui && npm test --silent) 2>&1 | tee "$logs/vitest.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  count "$logs/vitest.log" '^ *Tests +[0-9]+ (passed|failed)'
  if grep -q '"e2e"' ui/package.json; then
    echo "== front-end browser tests (playwright-core + chromium)"
    (cd ui && npm run e2e --silent) 2>&1 | tee "$logs/e2e.log"
    [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
    count "$logs/e2e.log" '^e2e: [0-9]+ passed'
  fi
fi
rm -rf "$logs"
[ "$status" -eq 0 ] || [ "$failed" -gt 0 ] || failed=1
echo "$passed passed, $failed failed"
exit $status
