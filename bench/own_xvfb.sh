# shellcheck shell=bash
# Sourced by the benchmark scripts that need a screen of their own. `own_xvfb [XVFB ARGS...]`
# makes the scratch folder $tmp (removed at exit, with the server), starts Xvfb at
# 1280x720x24 on a free display with the extra arguments given (-br: a black root window)
# and exports DISPLAY.
own_xvfb() {
  tmp=$(mktemp -d)
  xpid=""
  trap 'own_xvfb_cleanup' EXIT
  exec 3>"$tmp/display"
  Xvfb -displayfd 3 "$@" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
  xpid=$!
  for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
  DISPLAY=":$(head -1 "$tmp/display")"
  export DISPLAY
}

own_xvfb_cleanup() {
  [ -z "$xpid" ] || kill "$xpid" 2>/dev/null || true
  rm -rf "$tmp"
}
