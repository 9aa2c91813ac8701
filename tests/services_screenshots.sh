#!/bin/sh
# The start-up chain and the ads in a real window under Xvfb: the privacy question, the
# splash, the loading bar filling, the menu's banner and a rewarded video on screen. Each
# picture is kept in OUTDIR and checked to be a full, far-from-blank picture.
#   services_screenshots.sh AEROLANE SHOT_CHECK OUTDIR
set -eu
game=$1 check=$2 outdir=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$outdir"
failed=0
# shot NAME AT [options...]: a fresh data directory each, the picture at AT seconds.
shot() {
  name=$1 at=$2; shift 2
  data=$(mktemp -d)
  out="$outdir/$name.png"
  rm -f "$out"
  ok=0
  for attempt in 1 2 3; do
    if env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" \
         "$game" --data-dir "$data" --window 1280x720 --screenshot "$out" --at "$at" "$@" >"$out.log" 2>&1; then
      ok=1
      break
    fi
    sleep 1
  done
  rm -rf "$data"
  if [ "$ok" -eq 1 ] && "$check" "$out" 1280 720 40; then
    echo "$name: ok ($out)"
  else
    echo "$name: FAILED"; cat "$out.log"; failed=1
  fi
}
shot consent 1
shot splash 0 --scene Splash
shot loading 0.12 --scene LoadingOverlayTest --script "$here/shots/loading.txt"
shot menu_banner 9 --script "$here/shots/menu_banner.txt"
shot rewarded_video 3.5 --level 1 --script "$here/shots/rewarded_video.txt"
exit $failed
