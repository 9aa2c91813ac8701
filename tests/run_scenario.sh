#!/usr/bin/env bash
# Runs one QA scenario headless against a fresh data directory. A line
# "# options: ..." in the script adds program options (e.g. --level 1 --autopilot).
# usage: run_scenario.sh AEROLANE SCRIPT [extra options]
set -u
program="$1"; script="$2"; shift 2
read -r -a extra <<< "$(sed -n 's/^# options: *//p' "$script" | head -n 1)"
data=$(mktemp -d)
"$program" --headless --data-dir "$data" "${extra[@]}" --script "$script" "$@"
status=$?
rm -rf "$data"
exit $status
