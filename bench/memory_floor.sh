#!/usr/bin/env bash
# The game's own memory: its peak RSS minus the floor any OpenGL program pays on this driver,
# both measured in the same run. The floor is bench/gl_floor.c (a 1280x720 SDL2 window with an
# OpenGL 3.3 core context drawing a triangle), built here; the game plays PLACE for SECONDS.
# Runs alternate (floor, game, floor, game...) on an Xvfb of their own, two cores by default
# (CORES=all for every core). Peak RSS is the kernel's high-water mark (/usr/bin/time).
#
#   bench/memory_floor.sh [BINARY] [SECONDS] [RUNS] [PLACE]   (default build/aerolane, 20, 3, level10)
#   PLACE: level1, level10 (mission 3), garage, menu
#
# RENDER_SCALE (50..100) and DYNAMIC_RESOLUTION (0/1) are written to each game run's own store
# first (default: the game's defaults). Needs Xvfb, a C compiler and SDL2's development files
# (libsdl2-dev).
set -euo pipefail
bin="${1:-build/aerolane}"
seconds="${2:-20}"
runs="${3:-3}"
place="${4:-level10}"
cores="${CORES:-0,1}"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source-path=SCRIPTDIR source=own_xvfb.sh
source "$here/own_xvfb.sh"
# shellcheck disable=SC2119
own_xvfb
# shellcheck disable=SC2046
cc -O2 -o "$tmp/gl_floor" "$here/gl_floor.c" $(pkg-config --cflags --libs sdl2)
pin=()
if [ "$cores" != all ]; then
  pin=(taskset -c "$cores")
  export LP_NUM_THREADS=$(($(echo "$cores" | tr ',' '\n' | wc -l)))
fi
printf 'frames 2\ncall /Canvas/Screens UIScreens setScreen 5\nseconds %s\n' "$seconds" >"$tmp/garage.txt"
printf 'frames 2\nseconds %s\n' "$seconds" >"$tmp/menu.txt"
case "$place" in
level1) where=(--level 1 --autopilot --seconds "$seconds") ;;
level10) where=(--level 10 --mission 3 --autopilot --seconds "$seconds") ;;
garage) where=(--scene Main_Menu --script "$tmp/garage.txt") ;;
menu) where=(--scene Main_Menu --script "$tmp/menu.txt") ;;
*)
  echo "unknown place '$place' (level1, level10, garage, menu)" >&2
  exit 2
  ;;
esac

peak() { # command... -> peak RSS in KB
  "${pin[@]}" /usr/bin/time -f "peak RSS %M KB" "$@" 2>&1 >/dev/null | grep -o "peak RSS [0-9]*" | grep -o "[0-9]*$"
}
floors=() games=()
for ((r = 0; r < runs; r++)); do
  f=$(peak "$tmp/gl_floor" "$seconds")
  data="$tmp/data$r"
  mkdir -p "$data"
  [ -z "${RENDER_SCALE:-}" ] || "$bin" --data-dir "$data" store set int RenderScale "$RENDER_SCALE" >/dev/null
  [ -z "${DYNAMIC_RESOLUTION:-}" ] || "$bin" --data-dir "$data" store set int DynamicResolution "$DYNAMIC_RESOLUTION" >/dev/null
  g=$(peak "$bin" "${where[@]}" --windowed --data-dir "$data" --log-level warn)
  floors+=("$f") games+=("$g")
  awk -v f="$f" -v g="$g" -v r="$r" \
    'BEGIN {printf "run %d: floor %.1f MiB, game %.1f MiB, the game'"'"'s own %.1f MiB\n", r, f / 1024, g / 1024, (g - f) / 1024}'
done
summary() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1 / 1024} END {printf "%.1f / %.1f / %.1f MiB", a[1], a[int((NR + 1) / 2)], a[NR]}'; }
own=()
for ((r = 0; r < runs; r++)); do own+=($((games[r] - floors[r]))); done
echo "$place, min / median / max: floor $(summary "${floors[@]}"), game $(summary "${games[@]}"), own $(summary "${own[@]}")"
