#!/usr/bin/env bash
# Makes the autopilot's ghost of one level, the one a player races before winning the level:
# the level is driven by the autopilot with every car (headless, side by side) and the
# fastest win's ghost is written to OUT (the text the store keeps; see game/play/Ghosts.h).
# usage: pilot_ghost.sh AEROLANE LEVEL OUT
set -euo pipefail
program=$1 level=$2 out=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for car in 1 2 3 4 5 6; do
  "$program" --headless --data-dir "$work/$car" --level "$level" --car "$car" --autopilot \
    --log-level error >/dev/null 2>&1 &
done
wait || true
best="" best_time=""
for car in 1 2 3 4 5 6; do
  t=$("$program" --data-dir "$work/$car" store get "Best_M1_L$level" 2>/dev/null) || continue
  if [ -z "$best_time" ] || awk -v a="$t" -v b="$best_time" 'BEGIN { exit !(a < b) }'; then
    best=$car best_time=$t
  fi
done
if [ -z "$best" ]; then
  echo "pilot_ghost: the autopilot won level $level with no car" >&2
  exit 1
fi
mkdir -p "$(dirname "$out")"
if ! "$program" --data-dir "$work/$best" store get "Ghost_M1_L$level" >"$work/ghost" 2>"$work/why"; then
  echo "pilot_ghost: the win of level $level with car $best kept no ghost: $(cat "$work/why")" >&2
  exit 1
fi
mv "$work/ghost" "$out"
