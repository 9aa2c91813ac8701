#!/usr/bin/env bash
# The game's window under Xvfb, as a window manager-less desktop sees it: it carries the
# game's icon; moved and resized, the next run opens where and as large as it was left; and
# the played run keeps its log under $XDG_STATE_HOME without the SDKs' chatter.
#   window.sh AEROLANE   (run inside xvfb-run)
set -u
game=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_STATE_HOME="$tmp/state"
data="$tmp/data"
fail=0
window() { xdotool search --sync --onlyvisible --name '^Aerolane$' | head -1; }

"$game" --data-dir "$data" --scene Main_Menu --seconds 6 >"$tmp/run1.log" 2>&1 &
pid=$!
w=$(timeout 20 bash -c "$(declare -f window); window")
[ -n "$w" ] || { echo "no window appeared"; cat "$tmp/run1.log"; kill "$pid"; exit 1; }
xprop -id "$w" _NET_WM_ICON | grep -q "Icon (128 x 128)" || { echo "the window has no 128x128 icon"; fail=1; }
xdotool windowmove "$w" 100 80 windowsize "$w" 900 600
wait "$pid"
for kv in "WindowX 100" "WindowY 80" "WindowWidth 900" "WindowHeight 600"; do
  set -- $kv
  got=$("$game" --data-dir "$data" store get "$1" 2>&1)
  [ "$got" = "$2" ] || { echo "store key $1 is '$got', expected $2"; fail=1; }
done

"$game" --data-dir "$data" --scene Main_Menu --seconds 4 >"$tmp/run2.log" 2>&1 &
pid=$!
w=$(timeout 20 bash -c "$(declare -f window); window")
sleep 1
geometry=$(xdotool getwindowgeometry "$w")
grep -q "Position: 100,80" <<<"$geometry" && grep -q "Geometry: 900x600" <<<"$geometry" ||
  { echo "the second run did not open where the first was left:"; echo "$geometry"; fail=1; }
wait "$pid"

log="$XDG_STATE_HOME/aerolane/aerolane.log"
[ -s "$log" ] && [ -s "$log.1" ] || { echo "no log file and earlier one under $XDG_STATE_HOME/aerolane"; ls -la "$XDG_STATE_HOME/aerolane"; fail=1; }
grep -q "\[info\] window: 900x600" "$log" || { echo "the log file lacks the window line:"; cat "$log"; fail=1; }
grep -q "Enabling data collection\|ok imageDone" "$log" && { echo "info-level chatter in the log:"; cat "$log"; fail=1; }
exit $fail
