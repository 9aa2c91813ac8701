#!/usr/bin/env bash
# Builds the web version of the game into build-web/game/page/ (tools/build.sh web runs it):
#   1. the libraries, once (tools/web/sysroot.sh: Debian's source packages, emscripten);
#   2. the sounds, sprites, textures and the autopilot's ghosts with the desktop build's
#      generators (build/);
#   3. the game itself with emcmake (Release, warnings as errors) and the asset package.
# Parallel jobs: $AEROLANE_JOBS if set, else the core count.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
# shellcheck source=env.sh
source tools/web/env.sh
jobs="${AEROLANE_JOBS:-$(nproc)}"

tools/web/sysroot.sh
for t in game_audio game_sprites game_textures game_prefabs pilot_ghosts; do
  AEROLANE_JOBS="$jobs" tools/build.sh "$t" >/dev/null
done

dir="$WEB_DIR/game"
if [ ! -f "$dir/build.ninja" ]; then
  echo "build: configuring $dir/ (web, Release)" >&2
  log=$(mktemp)
  if ! emcmake cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAEROLANE_WERROR=ON \
      -DAEROLANE_GENERATED_ASSETS="$root/build/assets" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log" "$dir/build.ninja"
    exit 1
  fi
  rm -f "$log"
fi
# shellcheck source=tools/first_error.sh
source "$root/tools/first_error.sh"
run_build "web build in $dir/" cmake --build "$dir" -- -j"$jobs"
echo "build: the web version is in $dir/page/ (serve it: tools/web/serve.py $dir/page)" >&2
