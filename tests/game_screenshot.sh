#!/bin/sh
# Starts the game in a real X11 window under Xvfb on level 1, takes a screenshot two
# seconds in (the intro countdown over the track) and checks the picture.
#   game_screenshot.sh AEROLANE SHOT_CHECK OUT.png
set -eu
game=$1 check=$2 out=$3
data=$(mktemp -d)
log="$out.log"
rm -f "$out"
status=1
for attempt in 1 2 3; do
  if env -u SDL_VIDEODRIVER xvfb-run -a -s "-screen 0 1280x720x24" \
       "$game" --data-dir "$data" --level 1 --window 1280x720 --screenshot "$out" --at 2 >"$log" 2>&1; then
    status=0
    break
  else
    rc=$?
  fi
  echo "screenshot attempt $attempt of 3 failed (exit $rc); its log:"
  cat "$log"
  sleep 1
done
rm -rf "$data"
[ "$status" -eq 0 ] || exit 1
grep -q "x11" "$log" || { echo "the game did not run in an X11 window:"; cat "$log"; exit 1; }
exec "$check" "$out" 1280 720 200
