#!/usr/bin/env bash
# How much faster than real time a whole level runs headless with the autopilot, process
# start included: RUNS runs pinned to one core (CORE, default the last one), the time the
# game reports for the run (its stopwatch at the finish) over the process's wall time.
# Prints each run, then min / median / max.
#
#   bench/headless_speed.sh [BINARY] [LEVEL] [MISSION] [RUNS]   (default build/aerolane, 1, 1, 5)
set -euo pipefail
bin="${1:-build/aerolane}"
level="${2:-1}"
mission="${3:-1}"
runs="${4:-5}"
core="${CORE:-$(($(nproc) - 1))}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
factors=()
for ((r = 0; r < runs; r++)); do
  data="$tmp/data$r"
  mkdir -p "$data"
  start=$(date +%s.%N)
  out=$(taskset -c "$core" "$bin" --headless --level "$level" --mission "$mission" --autopilot --data-dir "$data" 2>&1 || true)
  end=$(date +%s.%N)
  level_s=$(echo "$out" | grep -o "in [0-9.]* s" | tail -1 | grep -o "[0-9.]*")
  f=$(awk -v a="$start" -v b="$end" -v l="${level_s:-0}" 'BEGIN {printf "%.0f", l / (b - a)}')
  factors+=("$f")
  awk -v a="$start" -v b="$end" -v l="${level_s:-0}" -v r="$r" -v f="$f" \
    'BEGIN {printf "run %d: level %.1f s in %.3f s wall: %dx real time\n", r, l, b - a, f}'
done
printf '%s\n' "${factors[@]}" | sort -n | awk '{a[NR] = $1} END {printf "min %dx / median %dx / max %dx real time (%d runs)\n", a[1], a[int((NR + 1) / 2)], a[NR], NR}'
