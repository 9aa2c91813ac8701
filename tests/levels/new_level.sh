#!/usr/bin/env bash
# A level added the way README "Making a level" says (one file under assets/levels/, one
# line in assets/data/levels.json) reaches everything that lists levels: --level, the level
# map, the autopilot runs ctest registers and the soak. Works on a copy of the assets in a
# temporary folder; the new level 11 is level 1's track under its own number.
# usage: new_level.sh AEROLANE SOURCE_DIR
set -euo pipefail
aerolane="$1" src="$2"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp -r "$src/assets" "$tmp/assets"
sed 's/"level": 1,/"level": 11,/' "$src/assets/levels/level1.json" >"$tmp/assets/levels/level11.json"
sed 's|"levels/level10.json"|"levels/level10.json",\n    "levels/level11.json"|' "$src/assets/data/levels.json" \
  >"$tmp/assets/data/levels.json"
export AEROLANE_ASSETS_DIR="$tmp/assets" SDL_AUDIODRIVER=dummy
fail() {
  echo "new_level: $*" >&2
  exit 1
}

# --level 11, with the autopilot driving it to the finish.
out=$("$aerolane" --headless --data-dir "$tmp/play" --level 11 --autopilot --log-level error) ||
  fail "--level 11 did not win: $out"
grep -q "^level 11, car 1: won" <<<"$out" || fail "--level 11 printed: $out"

# The level map's second page.
env -u LC_ALL -u LC_MESSAGES LANG=C "$aerolane" --headless --data-dir "$tmp/map" \
  --script "$src/tests/levels/new_level_map.txt" || fail "the level map does not show level 11"

# The autopilot runs of ctest and the soak read the same catalogue.
read -r levels missions < <(cmake -DCATALOGUE="$tmp/assets/data/levels.json" -P "$src/cmake/LevelCatalogue.cmake")
[ "$levels" = 11 ] && [ "$missions" = 3 ] || fail "the build's catalogue reader counts $levels levels, $missions missions"
"$src/tools/soak.sh" --list | grep -qx "level 11 car 6" || fail "the soak does not play level 11"
echo "new_level: level 11 is played, on the map, in ctest's list and in the soak's"
