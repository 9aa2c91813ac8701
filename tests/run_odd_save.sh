#!/usr/bin/env bash
# A save record that does not fit the game (a checkpoint level 1 does not have, car 99,
# short lists) must not lose the level: the autopilot still wins level 1 from its start,
# and the stored record is fitted. usage: run_odd_save.sh AEROLANE
set -u
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
record='<SelectorSave><Coins>10</Coins><Pos_Save_Index><int>7</int></Pos_Save_Index><itemSelectedIndex>99</itemSelectedIndex></SelectorSave>'
"$1" --data-dir "$data" store set string SaveSelectorData "$record" || exit 1
"$1" --headless --data-dir "$data" --level 1 --autopilot --log-level warning || exit 1
# Winning stored the fitted record: every list complete, a car that exists.
"$1" --data-dir "$data" store get SaveSelectorData | grep -q '<itemSelectedIndex>0</itemSelectedIndex>' || {
  echo "the stored record was not fitted"; exit 1; }
