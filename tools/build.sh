#!/usr/bin/env bash
# Configures build/ once (Release, warnings as errors) and builds the given target.
# Parallel jobs: $AEROLANE_JOBS if set, else the core count limited so that each job has
# about 1 GB of free memory (a 2-core laptop with little memory still builds).
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:-all}"
jobs="${AEROLANE_JOBS:-}"
if [ -z "$jobs" ]; then
  jobs=$(nproc)
  avail_kb=$(awk '/MemAvailable/ {print $2}' /proc/meminfo 2>/dev/null || echo 0)
  by_mem=$((avail_kb / 1000000))
  if [ "$by_mem" -lt 1 ]; then by_mem=1; fi
  if [ "$by_mem" -lt "$jobs" ]; then jobs=$by_mem; fi
fi
if [ ! -f build/build.ninja ]; then
  echo "build: configuring build/ (Release)" >&2
  log=$(mktemp)
  if ! cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DAEROLANE_WERROR=ON >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log" build/build.ninja
    exit 1
  fi
  rm -f "$log"
fi
cmake --build build --target "$target" -- -j"$jobs"
