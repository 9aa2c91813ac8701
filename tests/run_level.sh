#!/usr/bin/env bash
# Plays one level headless with the autopilot on a fresh save; passes when it is won.
# usage: run_level.sh AEROLANE LEVEL [CAR [MISSION]]
set -u
data=$(mktemp -d)
"$1" --headless --data-dir "$data" --level "$2" ${3:+--car "$3"} ${4:+--mission "$4"} --autopilot --log-level warning
status=$?
rm -rf "$data"
exit $status
