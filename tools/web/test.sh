#!/usr/bin/env bash
# The web build's tests in a real browser (CI runs this after ./check):
#   tests/web/browser_test.mjs  the page, consent, menu, level 1 won by the autopilot, the
#                               balance after a reload, a second tab (screenshots in
#                               build-web/shots/)
#   tests/web/touch_test.mjs    the on-screen pedals and steering wheel drive the car
# It builds the web version first (tools/build.sh web) and fails, saying what is missing,
# when emscripten, chromium or the test's npm packages are not installed: nothing is skipped.
# The last line is "N passed, N failed" over both.
set -euo pipefail
cd "$(dirname "$0")/../.."
missing=()
command -v emcc >/dev/null || missing+=("emscripten (emcc)")
command -v chromium >/dev/null || [ -n "${AEROLANE_CHROMIUM:-}" ] || missing+=("chromium")
command -v node >/dev/null || missing+=("node")
[ -d tests/web/node_modules/puppeteer-core ] || missing+=("puppeteer-core in tests/web/node_modules")
if [ ${#missing[@]} -gt 0 ]; then
  echo "web test: missing ${missing[*]}: run tools/setup.sh web" >&2
  echo "0 passed, 1 failed"
  exit 1
fi
started=$(date +%s)
tools/build.sh web
echo "web test: built in $(($(date +%s) - started)) s" >&2
passed=0
failed=0
for t in browser_test touch_test; do
  log=$(mktemp)
  rc=0
  node "tests/web/$t.mjs" 2>&1 | tee "$log" || rc=$?
  counts=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1 || true)
  rm -f "$log"
  if [ -n "$counts" ]; then
    passed=$((passed + $(echo "$counts" | cut -d' ' -f1)))
    failed=$((failed + $(echo "$counts" | cut -d' ' -f3)))
  fi
  if [ "$rc" -ne 0 ] && { [ -z "$counts" ] || [ "$(echo "$counts" | cut -d' ' -f3)" = 0 ]; }; then
    failed=$((failed + 1)) # it stopped before counting
  fi
done
echo "web test: $(($(date +%s) - started)) s in all" >&2
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
