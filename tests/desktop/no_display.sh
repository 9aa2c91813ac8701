#!/usr/bin/env bash
# Without a display, a plain start and a --screenshot run stop at once with status 2 and a
# line that says why and what to do; the saves are not touched.
#   no_display.sh AEROLANE
set -u
game=$1
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
fail=0
check() {
  local what=$1 expect=$2; shift 2
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 30 "$game" --data-dir "$data/saves" "$@" 2>&1)
  rc=$?
  if [ "$rc" -ne 2 ]; then echo "$what: exit $rc, expected 2 (124: it kept running)"; echo "$out"; fail=1; fi
  if ! grep -q -- "$expect" <<<"$out"; then echo "$what: no '$expect' in:"; echo "$out"; fail=1; fi
}
check "plain start" "no display found" 
check "plain start" "--headless"
check "screenshot" "--screenshot needs a display" --screenshot "$data/x.png" --at 1
[ -e "$data/saves" ] && { echo "the data directory was made: $(ls -A "$data/saves")"; fail=1; }
[ -e "$data/x.png" ] && { echo "a screenshot was written"; fail=1; }
exit $fail
