#!/usr/bin/env bash
# A run that cannot save says why exactly once at start: a store.db left owned by root and
# read-only (the run as "nobody"), and a full disk (a 64 KB tmpfs). Needs root; exits 77
# (skipped) otherwise. usage: run_save_told_once.sh AEROLANE
set -u
exe=$1
if [ "$(id -u)" != 0 ]; then
  echo "skipped: needs root (a store of another user, a tmpfs to fill)"
  exit 77
fi
work=$(mktemp -d)
chmod 755 "$work"
trap 'umount "$work/disk" 2>/dev/null; rm -rf "$work"' EXIT
status=0
# expect_once OUTPUT TEXT: TEXT is on exactly one line of OUTPUT.
expect_once() {
  local n
  n=$(grep -c -F "$2" <<<"$1")
  if [ "$n" != 1 ]; then
    echo "expected one line with '$2', got $n:"
    echo "$1"
    status=1
  fi
}

mkdir "$work/ro"
"$exe" --data-dir "$work/ro" store set int Gold 5 || exit 1
chmod 0444 "$work/ro/store.db"
chown nobody "$work/ro"
out=$(setpriv --reuid=nobody --regid=nogroup --clear-groups "$exe" --headless --data-dir "$work/ro" --frames 5 \
  --log-level warning 2>&1)
expect_once "$out" "not yours to write"

mkdir "$work/disk"
if ! mount -t tmpfs -o size=64k aerolane-test "$work/disk"; then
  echo "skipped: cannot mount a tmpfs here"
  exit 77
fi
"$exe" --data-dir "$work/disk" store set int Gold 5 || exit 1
dd if=/dev/zero of="$work/disk/filler" bs=4k 2>/dev/null
out=$("$exe" --headless --data-dir "$work/disk" --frames 5 --log-level warning 2>&1)
expect_once "$out" "the disk is full"
exit $status
