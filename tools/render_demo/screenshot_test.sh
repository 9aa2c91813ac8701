#!/bin/sh
# Runs render_demo for a few frames, writes a screenshot and checks that it is a 1280x720
# picture with many colours (not a blank or black frame).
#   screenshot_test.sh xvfb|offscreen RENDER_DEMO SHOT_CHECK OUT.png
# xvfb: a real X11 window under a virtual X server; offscreen: SDL's EGL driver, no X at all.
set -eu
mode=$1 demo=$2 check=$3 out=$4
log="$out.log"
rm -f "$out" "$log"
case "$mode" in
  xvfb)
    # xvfb-run -a can race with another server starting at the same moment: try again.
    for attempt in 1 2 3; do
      if env -u SDL_VIDEODRIVER xvfb-run -a -s "-screen 0 1280x720x24" \
           "$demo" --window 1280x720 --screenshot "$out" --frames 3 >"$log" 2>&1; then
        break
      else
        rc=$?
      fi
      echo "screenshot attempt $attempt of 3 failed (exit $rc); its log:"
      cat "$log"
      sleep 1
    done
    grep -q "on 'x11'" "$log" || { echo "render_demo did not run in an X11 window:"; cat "$log"; exit 1; }
    ;;
  offscreen)
    SDL_VIDEODRIVER=offscreen "$demo" --screenshot "$out" --frames 3 >"$log" 2>&1 || { cat "$log"; exit 1; }
    grep -q "on 'offscreen'" "$log" || { cat "$log"; exit 1; }
    ;;
  *)
    echo "unknown mode $mode"; exit 2 ;;
esac
cat "$log"
exec "$check" "$out" 1280 720 200
