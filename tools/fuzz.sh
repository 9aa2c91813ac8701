#!/usr/bin/env bash
# Builds a libFuzzer target with clang-14 (address and undefined-behaviour sanitizers) in
# build-fuzz/ and runs it for a number of seconds, starting from its seed corpus.
#
#   tools/fuzz.sh [TARGET] [SECONDS]      defaults: selector_save 60
#   targets: selector_save (the save record reader), data_loader (levels, scenes, prefabs),
#            scenario_script (QA scripts through the option parser and the scenario runner),
#            service_settings (links.json and ads_settings.json)
#
# TARGET names fuzz/TARGET.cpp and its seeds fuzz/corpus/TARGET/ (never written to); new
# inputs the fuzzer finds are kept in build-fuzz/corpus/TARGET/, crashes in build-fuzz/.
# Exit status is the fuzzer's: 0 when nothing was found.
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:-selector_save}"
seconds="${2:-60}"

./tools/setup.sh fuzz
if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DAEROLANE_LIBFUZZER=ON >/dev/null
fi
cmake --build build-fuzz --target "fuzz_${target}" -- -j"${AEROLANE_JOBS:-$(nproc)}"

corpus="build-fuzz/corpus/${target}"
mkdir -p "$corpus"
args=(-max_total_time="$seconds" -artifact_prefix="build-fuzz/${target}-")
if [ -f "fuzz/corpus/${target}.dict" ]; then args+=(-dict="fuzz/corpus/${target}.dict"); fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
exec "build-fuzz/fuzz/fuzz_${target}" "${args[@]}" "$corpus" "fuzz/corpus/${target}"
