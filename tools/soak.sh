#!/usr/bin/env bash
# Soak run: plays every level with every car, headless with the autopilot, over and over
# for a given time, in a build with the address and undefined-behaviour sanitizers
# (build-asan/). Each run gets a fresh data folder. Prints one line per failure and, at the
# end, the number of runs, failures and the peak memory of a single run. The output of a
# failed run is kept in build-asan/soak/.
#
#   tools/soak.sh [MINUTES]        default 10; AEROLANE_JOBS limits the build's jobs
#   tools/soak.sh --list           prints the runs of one round ("level N car K") and exits
#
# The levels are those of the level catalogue (assets/data/levels.json, or the one under
# $AEROLANE_ASSETS_DIR, which the game then plays too). Not part of ./check (it is meant to
# run for a long time). Exit status 0 when every run won and no sanitizer complained.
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

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
export SDL_AUDIODRIVER=dummy

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
end=$(($(date +%s) + minutes * 60))
runs=0 failures=0 peak_kb=0
while [ "$(date +%s)" -lt "$end" ]; do
  for n in $levels; do
    for k in $cars; do
      [ "$(date +%s)" -lt "$end" ] || break 2
      data="$scratch/data"
      rm -rf "$data" && mkdir -p "$data"
      status=0
      /usr/bin/time -f "%M" -o "$scratch/rss" \
        build-asan/aerolane --headless --data-dir "$data" --level "$n" --car "$k" --autopilot --log-level error \
        >"$scratch/out" 2>&1 || status=$?
      runs=$((runs + 1))
      kb=$(tail -n 1 "$scratch/rss" 2>/dev/null || echo 0)
      case "$kb" in '' | *[!0-9]*) kb=0 ;; esac
      [ "$kb" -gt "$peak_kb" ] && peak_kb=$kb
      if [ "$status" -ne 0 ] || grep -qE "ERROR: AddressSanitizer|runtime error:|LeakSanitizer" "$scratch/out"; then
        failures=$((failures + 1))
        echo "soak: level $n car $k failed (exit $status): $(grep -m1 -E 'ERROR|runtime error|lost' "$scratch/out" || tail -n 1 "$scratch/out")"
        mkdir -p build-asan/soak && cp "$scratch/out" "build-asan/soak/level$n-car$k-run$runs.log"
      fi
    done
  done
done
echo "soak: $runs runs, $failures failures, peak memory $((peak_kb / 1024)) MB per run (${minutes} min)"
[ "$failures" -eq 0 ]
