#!/usr/bin/env bash
# Runs one QA scenario headless against a fresh data directory. The program itself reads a
# first line "# options: ..." in the script (e.g. --level 1 --autopilot).
# usage: run_scenario.sh AEROLANE SCRIPT [extra options]
set -u
program="$1"; script="$2"; shift 2
data=$(mktemp -d)
"$program" --headless --data-dir "$data" --script "$script" "$@"
status=$?
rm -rf "$data"
exit $status
