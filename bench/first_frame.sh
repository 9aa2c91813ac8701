#!/usr/bin/env bash
# Time from process start to the first frame: starts the game RUNS times with
# `--screenshot --at 0` (cold start of the process, warm disk) and prints each run's
# "first frame drawn N ms after the process started" (the game's own log line, measured
# from the kernel's process start time), then the median and the wall time to exit.
#
#   bench/first_frame.sh [BINARY] [RUNS] [LEVEL]        (default build/aerolane, 9, level 1)
#   LEVEL "start": a plain start, the first scene of the start-up chain (the privacy question)
#
# Needs a display; under Xvfb:  xvfb-run -a -s "-screen 0 1280x720x24" bench/first_frame.sh
# For two cores: LP_NUM_THREADS=2 taskset -c 0,1 bench/first_frame.sh
set -euo pipefail
bin="${1:-build/aerolane}"
runs="${2:-9}"
level="${3:-1}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
firsts=() walls=()
for ((i = 0; i < runs; i++)); do
  data="$tmp/data$i"
  mkdir -p "$data"
  start=$(date +%s%N)
  where=(--level "$level")
  [ "$level" = start ] && where=()
  line=$("$bin" "${where[@]}" --screenshot "$tmp/shot.png" --at 0 --windowed --data-dir "$data" \
           --log-level info 2>&1 | grep -o "first frame drawn [0-9]* ms" || true)
  end=$(date +%s%N)
  ms=$(echo "$line" | grep -o "[0-9]*" | head -1)
  [ -n "$ms" ] || { echo "run $i: no first frame logged" >&2; exit 1; }
  firsts+=("$ms")
  walls+=($(((end - start) / 1000000)))
  echo "run $i: first frame ${ms} ms, exit after ${walls[-1]} ms"
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
echo "median: first frame $(median "${firsts[@]}") ms (min $(printf '%s\n' "${firsts[@]}" | sort -n | head -1)), exit $(median "${walls[@]}") ms"
