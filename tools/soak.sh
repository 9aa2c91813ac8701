#!/usr/bin/env bash
# Soak run: plays every level with every car, headless with the autopilot, over and over
# for a given time, in a build with the address and undefined-behaviour sanitizers
# (build-asan/). Each run gets a fresh data folder, except the kill rounds mixed in (every
# third run): those play a level against one data folder kept across them while a script
# writes a counter, each write acknowledged on the output once the store said it is on
# disk, and kill the game with SIGKILL at a random moment. After each kill the store must
# open whole, hold the last acknowledged counter (or the one in flight), and hold each
# level's best time and stars together (one transaction). Prints one line per failure and,
# at the end, the number of runs, kills, failures, lost acknowledged values and the peak
# memory of a single run. The output of a failed run is kept in build-asan/soak/.
#
#   tools/soak.sh [MINUTES]        default 10; AEROLANE_JOBS limits the build's jobs
#   tools/soak.sh --list           prints the runs of one round ("level N car K") and exits
#
# The levels are those of the level catalogue (assets/data/levels.json, or the one under
# $AEROLANE_ASSETS_DIR, which the game then plays too). Not part of ./check (it is meant to
# run for a long time). Exit status 0 when every run won, no sanitizer complained and no
# acknowledged value was lost.
set -euo pipefail
cd "$(dirname "$0")/.."
catalogue="${AEROLANE_ASSETS_DIR:-assets}/data/levels.json"
read -r level_count _ < <(cmake -DCATALOGUE="$catalogue" -P cmake/LevelCatalogue.cmake)
levels=$(seq 1 "$level_count")
cars="1 2 3 4 5 6"  # as --car numbers them
if [ "${1:-}" = "--list" ]; then
  for n in $levels; do
    for k in $cars; do echo "level $n car $k"; done
  done
  exit 0
fi
minutes="${1:-10}"
jobs="${AEROLANE_JOBS:-$(nproc)}"

if [ ! -f build-asan/build.ninja ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAEROLANE_SANITIZE=ON >/dev/null
fi
cmake --build build-asan --target aerolane -- -j"$jobs"

game=build-asan/aerolane
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
export SDL_AUDIODRIVER=dummy

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
kept="$scratch/kept" # the kill rounds' data folder
mkdir -p "$kept"
end=$(($(date +%s) + minutes * 60))
runs=0 failures=0 kills=0 acked=0 lost=0 torn=0 peak_kb=0

fail() { # LEVEL CAR WHAT LOG
  failures=$((failures + 1))
  echo "soak: level $1 car $2 $3"
  mkdir -p build-asan/soak && cp "$4" "build-asan/soak/level$1-car$2-run$runs.log"
}

# The stored value of an int key, or -1 when absent.
stored() {
  "$game" --data-dir "$kept" store get "$1" 2>/dev/null || echo -1
}

# One kill round of level $1 with car $2.
kill_round() {
  local n=$1 k=$2 from script="$scratch/kill.txt" out="$scratch/kill.out"
  from=$(stored SoakSeq)
  [ "$from" -ge 0 ] || from=0
  {
    echo "# options: --level $n --car $k --autopilot --log-level error"
    for i in $(seq $((from + 1)) $((from + 3000))); do
      echo "key-set int SoakSeq $i"
      echo "expect-key SoakSeq == $i"
      echo "frames 6"
    done
  } >"$script"
  # Line-buffered output, so an acknowledgement is seen as soon as the script printed it.
  ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0" stdbuf -oL \
    "$game" --headless --data-dir "$kept" --script "$script" >"$out" 2>&1 &
  local pid=$!
  sleep "$(awk -v r="$RANDOM" 'BEGIN { printf "%.2f", 0.2 + (r % 400) / 100 }')"
  if kill -9 "$pid" 2>/dev/null; then kills=$((kills + 1)); fi
  wait "$pid" 2>/dev/null || true
  if grep -qE "ERROR: AddressSanitizer|runtime error:|LeakSanitizer" "$out"; then
    fail "$n" "$k" "(kill round) reported a sanitizer error" "$out"
    return
  fi
  local last now
  last=$(grep -oE 'pass: expect-key SoakSeq == [0-9]+' "$out" | tail -n 1 | grep -oE '[0-9]+$' || true)
  [ -n "$last" ] || last=$from
  if [ "$last" -gt "$from" ]; then acked=$((acked + last - from)); fi
  if ls "$kept"/store.db.broken-* >/dev/null 2>&1; then
    fail "$n" "$k" "(kill round) the store was set aside after a kill" "$out"
    rm -f "$kept"/store.db.broken-*
    return
  fi
  now=$(stored SoakSeq)
  [ "$now" -ge 0 ] || now=0 # nothing written yet
  if [ "$now" -lt "$last" ]; then
    lost=$((lost + last - now))
    fail "$n" "$k" "(kill round) lost acknowledged values: stored $now, acknowledged $last" "$out"
  fi
  # A level's best time and its stars are written in one transaction: both or neither.
  local list
  list=$("$game" --data-dir "$kept" store list 2>/dev/null || true)
  for key in $(grep -oE '"Best_M[0-9]+_L[0-9]+"' <<<"$list" | tr -d '"'); do
    if ! grep -q "\"${key/Best/Stars}\"" <<<"$list"; then
      torn=$((torn + 1))
      fail "$n" "$k" "(kill round) $key stored without its stars" "$out"
    fi
  done
}

while [ "$(date +%s)" -lt "$end" ]; do
  for n in $levels; do
    for k in $cars; do
      [ "$(date +%s)" -lt "$end" ] || break 2
      runs=$((runs + 1))
      if [ $((runs % 3)) -eq 0 ]; then
        kill_round "$n" "$k"
        continue
      fi
      data="$scratch/data"
      rm -rf "$data" && mkdir -p "$data"
      status=0
      /usr/bin/time -f "%M" -o "$scratch/rss" \
        "$game" --headless --data-dir "$data" --level "$n" --car "$k" --autopilot --log-level error \
        >"$scratch/out" 2>&1 || status=$?
      kb=$(tail -n 1 "$scratch/rss" 2>/dev/null || echo 0)
      case "$kb" in '' | *[!0-9]*) kb=0 ;; esac
      [ "$kb" -gt "$peak_kb" ] && peak_kb=$kb
      if [ "$status" -ne 0 ] || grep -qE "ERROR: AddressSanitizer|runtime error:|LeakSanitizer" "$scratch/out"; then
        fail "$n" "$k" "failed (exit $status): $(grep -m1 -E 'ERROR|runtime error|lost' "$scratch/out" || tail -n 1 "$scratch/out")" "$scratch/out"
      fi
    done
  done
done
echo "soak: $runs runs ($kills killed), $failures failures, $acked acknowledged writes checked, $lost lost," \
  "$torn torn changes, peak memory $((peak_kb / 1024)) MB per run (${minutes} min)"
[ "$failures" -eq 0 ]
