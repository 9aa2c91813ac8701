#!/usr/bin/env bash
# Frame rate and peak memory of a level played by the autopilot in a window, the way
# BENCHMARKS.md measures it: RUNS runs of SECONDS each, on two cores (taskset -c 0,1 and
# LP_NUM_THREADS=2, Mesa's llvmpipe) and on all cores, interleaved so that a busy machine
# hurts both alike. Prints each run's frames per second (the game's own count), its frame
# times after the first second (median, 99th percentile, longest and when) and peak RSS.
#
#   bench/level_fps.sh [BINARY] [LEVEL] [SECONDS] [RUNS]   (default build/aerolane, 3, 25, 3)
#
# Options through the environment: RENDER_SCALE (50..100) and DYNAMIC_RESOLUTION (0/1) are
# written to the run's own store first (default: the game's defaults).
# Needs Xvfb (xvfb-run) or a display.
set -euo pipefail
bin="${1:-build/aerolane}"
level="${2:-3}"
seconds="${3:-25}"
runs="${4:-3}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
run() {  # cores
  local data="$tmp/data$RANDOM"
  mkdir -p "$data"
  [ -z "${RENDER_SCALE:-}" ] || "$bin" --data-dir "$data" store set int RenderScale "$RENDER_SCALE" >/dev/null
  [ -z "${DYNAMIC_RESOLUTION:-}" ] || "$bin" --data-dir "$data" store set int DynamicResolution "$DYNAMIC_RESOLUTION" >/dev/null
  local pin=() out
  if [ "$1" = 2 ]; then pin=(taskset -c 0,1); export LP_NUM_THREADS=2; else unset LP_NUM_THREADS; fi
  out=$(xvfb-run -a -s "-screen 0 1280x720x24" "${pin[@]}" /usr/bin/time -f "peak RSS %M KB" \
          "$bin" --level "$level" --autopilot --seconds "$seconds" --windowed --data-dir "$data" --log-level info 2>&1)
  echo "$1 cores: $(echo "$out" | grep -o "[0-9.]* frames per second" | cut -d' ' -f1) fps," \
    "$(echo "$out" | grep -o "median [0-9.]* ms, 99th percentile [0-9.]* ms, longest [0-9.]* ms (at [0-9.]* s)")," \
    "$(echo "$out" | grep -o "peak RSS [0-9]* KB")"
}
for ((i = 0; i < runs; i++)); do
  run 2
  run all
done
