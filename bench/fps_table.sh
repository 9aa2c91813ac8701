#!/usr/bin/env bash
# Frame rates of the game's busiest places with dynamic resolution on (the defaults) and off
# (RenderScale 100), in one interleaved run: level 1 and level 10 of mission 3 played by the
# autopilot, the garage (the showroom screen) and the main menu as a first start shows it (the
# daily reward over it). A 1280x720 window under Xvfb on Mesa's llvmpipe, two cores by
# default. Each round runs every place in both settings, the order of the two settings
# alternating between rounds, so a busy machine hurts both alike. Prints each run (frames
# per second, frame times after the first second, peak RSS), then per place and setting
# min / median / max frames per second, the longest frame and the peak RSS.
#
#   bench/fps_table.sh [BINARY] [SECONDS] [RUNS] [PLACES...]   (default build/aerolane, 20, 3, all)
#   PLACES: level1 level10 garage menu
#
# CORES=0,1 (the default: taskset and LP_NUM_THREADS=2) or CORES=all. Needs xvfb-run.
set -euo pipefail
bin="${1:-build/aerolane}"
seconds="${2:-20}"
runs="${3:-3}"
shift 3 || shift $#
places=("$@")
[ ${#places[@]} -gt 0 ] || places=(level1 level10 garage menu)
cores="${CORES:-0,1}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf 'frames 2\ncall /Canvas/Screens UIScreens setScreen 5\nseconds %s\n' "$seconds" >"$tmp/garage.txt"
printf 'frames 2\nseconds %s\n' "$seconds" >"$tmp/menu.txt"

pin=()
if [ "$cores" != all ]; then
  pin=(taskset -c "$cores")
  export LP_NUM_THREADS=$(($(echo "$cores" | tr ',' '\n' | wc -l)))
fi

run() { # place setting -> "fps longest_ms rss_kb median_ms p99_ms"
  local data="$tmp/data$RANDOM$RANDOM" where=()
  mkdir -p "$data"
  if [ "$2" = off ]; then
    "$bin" --data-dir "$data" store set int DynamicResolution 0 >/dev/null
    "$bin" --data-dir "$data" store set int RenderScale 100 >/dev/null
  fi
  case "$1" in
  level1) where=(--level 1 --autopilot --seconds "$seconds") ;;
  level10) where=(--level 10 --mission 3 --autopilot --seconds "$seconds") ;;
  garage) where=(--scene Main_Menu --script "$tmp/garage.txt") ;;
  menu) where=(--scene Main_Menu --script "$tmp/menu.txt") ;;
  esac
  local out
  out=$(xvfb-run -a -s "-screen 0 1280x720x24" "${pin[@]}" /usr/bin/time -f "peak RSS %M KB" \
    "$bin" "${where[@]}" --windowed --data-dir "$data" --log-level info 2>&1 || true)
  rm -rf "$data"
  local fps longest rss median p99
  fps=$(echo "$out" | grep -o "[0-9.]* frames per second" | cut -d' ' -f1)
  median=$(echo "$out" | grep -o "median [0-9.]* ms" | head -1 | grep -o "[0-9.]*")
  p99=$(echo "$out" | grep -o "99th percentile [0-9.]* ms" | sed 's/99th percentile \([0-9.]*\) ms/\1/')
  longest=$(echo "$out" | grep -o "longest [0-9.]* ms" | grep -o "[0-9.]*")
  rss=$(echo "$out" | grep -o "peak RSS [0-9]*" | grep -o "[0-9]*")
  echo "${fps:-0} ${longest:-0} ${rss:-0} ${median:-0} ${p99:-0}"
}

declare -A all
for ((r = 0; r < runs; r++)); do
  for place in "${places[@]}"; do
    order=(on off)
    [ $((r % 2)) -eq 0 ] || order=(off on)
    for setting in "${order[@]}"; do
      read -r fps longest rss median p99 < <(run "$place" "$setting")
      all["$place $setting"]+="$fps:$longest:$rss "
      echo "round $r, $place, dynamic resolution $setting: $fps fps, frame times median $median /" \
        "99th percentile $p99 / longest $longest ms, peak RSS $((rss / 1024)) MB"
    done
  done
done
echo
echo "place, setting: fps min / median / max; longest frame after the first second (worst run); peak RSS"
for place in "${places[@]}"; do
  for setting in on off; do
    runs_of=$(echo "${all["$place $setting"]}" | tr ' ' '\n' | grep .)
    fps=$(echo "$runs_of" | cut -d: -f1 | sort -n | awk '{a[NR] = $1} END {printf "%.1f / %.1f / %.1f", a[1], a[int((NR + 1) / 2)], a[NR]}')
    longest=$(echo "$runs_of" | cut -d: -f2 | sort -n | tail -1)
    rss=$(echo "$runs_of" | cut -d: -f3 | sort -n | awk '{a[NR] = $1 / 1024} END {printf "%.0f-%.0f", a[1], a[NR]}')
    echo "$place, dynamic resolution $setting: $fps fps; longest $longest ms; $rss MB"
  done
done
