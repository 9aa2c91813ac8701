#!/usr/bin/env bash
# Configures a build folder once (Release, warnings as errors) and builds the given target.
#
#   tools/build.sh [TARGET]               build/ (default target: all)
#   tools/build.sh --sanitize [TARGET]    build-asan/: the same under ASan + UBSan
#   tools/build.sh web                    build-web/: the browser version (tools/web/build.sh)
#
# Parallel jobs: $AEROLANE_JOBS if set, else the core count limited so that each job has
# about 1 GB of free memory (a 2-core laptop with little memory still builds).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "web" ]; then
  exec tools/web/build.sh
fi
dir=build
extra=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  # -O1 is enough for the sanitizers to report well, and compiles far faster than -O3.
  extra=(-DAEROLANE_SANITIZE=ON "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG")
  shift
  # The build runs programs too (test discovery, the sound and sprite generators).
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tools/sanitizers.supp:print_suppressions=0}"
fi
target="${1:-all}"
jobs="${AEROLANE_JOBS:-}"
if [ -z "$jobs" ]; then
  jobs=$(nproc)
  avail_kb=$(awk '/MemAvailable/ {print $2}' /proc/meminfo 2>/dev/null || echo 0)
  by_mem=$((avail_kb / 1000000))
  if [ "$by_mem" -lt 1 ]; then by_mem=1; fi
  if [ "$by_mem" -lt "$jobs" ]; then jobs=$by_mem; fi
fi
if [ ! -f "$dir/build.ninja" ]; then
  echo "build: configuring $dir/ (Release${extra:+, sanitizers})" >&2
  log=$(mktemp)
  if ! cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAEROLANE_WERROR=ON "${extra[@]}" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log" "$dir/build.ninja"
    exit 1
  fi
  rm -f "$log"
fi
# shellcheck source=tools/first_error.sh
source tools/first_error.sh
run_build "target $target in $dir/" cmake --build "$dir" --target "$target" -- -j"$jobs"
