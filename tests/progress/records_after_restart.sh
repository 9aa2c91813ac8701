#!/usr/bin/env bash
# Best times and stars outlive the program: one run wins level 1 with the autopilot, a second
# run on the same data directory finds them on the level map.
# usage: records_after_restart.sh AEROLANE
set -u
program="$1"
here=$(cd "$(dirname "$0")" && pwd)
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$program" --headless --data-dir "$data" --level 1 --autopilot || { echo "level 1 was not won"; exit 1; }
"$program" --headless --data-dir "$data" --script "$here/records_after_restart.txt"
