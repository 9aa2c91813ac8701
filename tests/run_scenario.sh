#!/usr/bin/env bash
# Runs one QA scenario headless against a fresh data directory. The program itself reads a
# first line "# options: ..." in the script (e.g. --level 1 --autopilot). The game runs in
# the C locale (its first language follows the system's) unless the script has a line
# "# env: NAME=VALUE ..." (e.g. LANG=pt_BR.UTF-8).
# usage: run_scenario.sh AEROLANE SCRIPT [extra options]
set -u
program="$1"; script="$2"; shift 2
data=$(mktemp -d)
read -r -a extra_env <<<"$(sed -n 's/^# env: //p' "$script" | head -n 1)"
env -u LC_ALL -u LC_MESSAGES LANG=C "${extra_env[@]}" "$program" --headless --data-dir "$data" --script "$script" "$@"
status=$?
rm -rf "$data"
exit $status
