#!/usr/bin/env bash
# Configures build/ once (Release, warnings as errors) and builds the given target.
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:-all}"
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DAEROLANE_WERROR=ON >/dev/null
fi
cmake --build build --target "$target" -- -j"$(nproc)"
