#!/usr/bin/env bash
# What one frame costs in instructions, for comparisons that wall-clock times on a shared
# machine are too noisy for: runs the game under callgrind twice in a 1280x720 window on Mesa's
# llvmpipe with two rasteriser threads, for FRAMES and for 2 x FRAMES frames, and prints the
# difference divided by FRAMES: the instructions of one frame, every thread of the process
# counted (the game, the driver's set-up and its rasteriser threads), start-up left out.
#
#   bench/frame_cost.sh [BINARY] [FRAMES] [GAME ARGUMENTS...]   (default build/aerolane, 30)
#   bench/frame_cost.sh build/aerolane 30 --scene Main_Menu
#   bench/frame_cost.sh build/aerolane 30 --level 10 --mission 3 --autopilot
#   bench/frame_cost.sh build/aerolane 30 --scene Main_Menu --script garage.txt
#
# Options through the environment, as bench/level_fps.sh: RENDER_SCALE (50..100) and
# DYNAMIC_RESOLUTION (0/1) are written to each run's own store first. Under callgrind a frame
# takes about a second, so frame times and with them dynamic resolution mean nothing there:
# set DYNAMIC_RESOLUTION=0 and a RENDER_SCALE to compare scales. Needs valgrind and xvfb-run;
# each run takes a minute or two.
set -euo pipefail
bin="${1:-build/aerolane}"
frames="${2:-30}"
shift 2 || shift $#
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
instructions() { # frames, game arguments
  local n=$1 data="$tmp/data$1"
  shift
  mkdir -p "$data"
  [ -z "${RENDER_SCALE:-}" ] || "$bin" --data-dir "$data" store set int RenderScale "$RENDER_SCALE" >/dev/null
  [ -z "${DYNAMIC_RESOLUTION:-}" ] || "$bin" --data-dir "$data" store set int DynamicResolution "$DYNAMIC_RESOLUTION" >/dev/null
  LP_NUM_THREADS=2 xvfb-run -a -s "-screen 0 1280x720x24" valgrind --tool=callgrind \
    --callgrind-out-file="$tmp/callgrind.%p" "$bin" --frames "$n" --windowed --data-dir "$data" \
    --log-level warn "$@" 2>&1 | awk '/Collected :/ {s += $4} END {printf "%.0f\n", s}'
}
one=$(instructions "$frames" "$@")
two=$(instructions $((frames * 2)) "$@")
awk -v a="$one" -v b="$two" -v n="$frames" \
  'BEGIN {printf "%.1f M instructions per frame (%.0f M for %d frames, %.0f M for %d)\n", (b - a) / n / 1e6, a / 1e6, n, b / 1e6, 2 * n}'
