#!/usr/bin/env bash
# Process start to the first pixel on screen that is not black, for the game (a plain start
# and `--level 1`) and for other programs given in PEERS, each timed only when it is
# installed: every program timed the same way, by bench/first_pixel.c reading the screen
# back, on an Xvfb of its own with a black root window (1280x720x24).
# Rounds are interleaved (each program once per round) so a busy machine hurts all alike;
# prints each run, then min / median / max per program.
#
#   bench/first_pixel.sh [BINARY] [RUNS]        (default build/aerolane, 7)
#
# CORES=0,1 (the default) pins every program to two cores with LP_NUM_THREADS=2 (Mesa's
# llvmpipe); CORES=all leaves them every core. The reading-back runs on the other cores.
# OFF=1 also times both starts with dynamic resolution off at scale 100 (written to each
# run's own store first).
# PEERS: other programs to time alike, one command line each, separated by ';'
# (PEERS="game-a --flag; game-b"); one whose program is not installed is skipped, nothing is
# installed. Needs Xvfb, a C compiler and the X11 development headers (libx11-dev,
# libxext-dev). The other programs get a home folder of their own (their settings are not
# touched) and OpenAL's silent driver (ALSOFT_DRIVERS=null: with no sound card some quit at
# start).
set -euo pipefail
bin="$(realpath "${1:-build/aerolane}")"
runs="${2:-7}"
cores="${CORES:-0,1}"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source-path=SCRIPTDIR source=own_xvfb.sh
source "$here/own_xvfb.sh"
own_xvfb -br
cc -O2 -o "$tmp/first_pixel" "$here/first_pixel.c" -lX11 -lXext
export HOME="$tmp/home" ALSOFT_DRIVERS=null
mkdir -p "$HOME"

pin=()
if [ "$cores" != all ]; then
  pin=(taskset -c "$cores")
  export LP_NUM_THREADS=$(( $(echo "$cores" | tr ',' '\n' | wc -l) ))
fi
# The reading-back stays off the measured cores.
watch=()
if [ "$cores" != all ]; then
  others=$(python3 -c "import os; used={int(c) for c in '$cores'.split(',')}; print(','.join(str(c) for c in sorted(os.sched_getaffinity(0)) if c not in used))")
  [ -z "$others" ] || watch=(taskset -c "$others")
fi

export PATH="$PATH:/usr/games"
names=("aerolane, plain start" "aerolane --level 1")
commands=("$bin --windowed --data-dir @DATA@" "$bin --windowed --level 1 --data-dir @DATA@")
if [ "${OFF:-0}" = 1 ]; then
  names+=("aerolane, plain start, dynamic resolution off" "aerolane --level 1, dynamic resolution off")
  commands+=("$bin --windowed --data-dir @DATA@ @OFF@" "$bin --windowed --level 1 --data-dir @DATA@ @OFF@")
fi
IFS=';' read -ra peers <<<"${PEERS:-}"
for peer in "${peers[@]}"; do
  read -ra words <<<"$peer"
  [ ${#words[@]} -gt 0 ] || continue
  if command -v "${words[0]}" >/dev/null; then
    names+=("${words[0]}"); commands+=("${words[*]}")
  else
    echo "${words[0]}: not installed, not timed"
  fi
done

measure() { # index -> ms or empty
  local data="$tmp/data$RANDOM$RANDOM"
  mkdir -p "$data"
  local cmd=${commands[$1]//@DATA@/$data}
  if [[ "$cmd" == *@OFF@ ]]; then
    cmd=${cmd% @OFF@}
    "$bin" --data-dir "$data" store set int DynamicResolution 0 >/dev/null
    "$bin" --data-dir "$data" store set int RenderScale 100 >/dev/null
  fi
  # shellcheck disable=SC2086
  "${watch[@]}" "$tmp/first_pixel" 30000 "${pin[@]}" $cmd 2>/dev/null | grep -o "first pixel [0-9]*" | grep -o "[0-9]*$" || true
  rm -rf "$data"
}
declare -A results
for i in "${!names[@]}"; do measure "$i" >/dev/null; done # warm-up: caches, first-run set-up
for ((r = 0; r < runs; r++)); do
  line="round $r:"
  for i in "${!names[@]}"; do
    ms=$(measure "$i")
    results[$i]+="${ms:-none} "
    line+=" ${names[$i]} ${ms:-none} ms;"
  done
  echo "$line"
done
for i in "${!names[@]}"; do
  printf '%s: ' "${names[$i]}"
  echo "${results[$i]}" | tr ' ' '\n' | grep -E '^[0-9]+$' | sort -n |
    awk '{a[NR] = $1} END {if (NR) printf "min %d / median %d / max %d ms (%d runs)\n", a[1], a[int((NR + 1) / 2)], a[NR], NR; else print "no pixel"}'
done
