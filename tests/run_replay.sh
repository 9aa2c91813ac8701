#!/usr/bin/env bash
# Records a level attempt, plays the recording back headless and passes when the playback
# ends in the recorded state, to the bit (the program compares and exits 0).
#
#   run_replay.sh AEROLANE level N CAR        the autopilot plays level N with car CAR
#   run_replay.sh AEROLANE script FILE        a QA script plays (as a player, by its holds and taps)
#   run_replay.sh AEROLANE window FILE        the same script in a window under Xvfb
#   run_replay.sh AEROLANE saved FILE         a script that presses SAVE REPLAY: the file it
#                                             saved in the data folder is played back
#   run_replay.sh AEROLANE refusals           damaged files and another version are refused
set -u
program="$1"; mode="$2"; shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
replay="$work/run.replay"

record() {
  case "$mode" in
    level) "$program" --headless --data-dir "$work/data" --level "$1" --car "$2" --autopilot \
             --record "$replay" --log-level warning >/dev/null ;;
    script) "$program" --headless --data-dir "$work/data" --script "$1" --record "$replay" \
              --log-level warning >/dev/null ;;
    saved) "$program" --headless --data-dir "$work/data" --script "$1" --log-level warning >/dev/null || return 1
           local saved=("$work"/data/replays/*.replay)
           [ -f "${saved[0]}" ] && cp "${saved[0]}" "$replay" ;;
    window) xvfb-run -a -s "-screen 0 1280x720x24" "$program" --data-dir "$work/data" --script "$1" \
              --window 1024x640 --record "$replay" --log-level warning >/dev/null ;;
  esac
}

# expect_refusal WHAT FILE TEXT: the playback exits 2 saying TEXT.
expect_refusal() {
  local out status
  out=$("$program" --headless --replay "$2" 2>&1)
  status=$?
  if [ "$status" -ne 2 ] || ! grep -qF "$3" <<<"$out"; then
    echo "FAIL: $1: exit $status, said: $out (wanted exit 2 and '$3')"
    return 1
  fi
  echo "ok: $1: $out"
}

if [ "$mode" = refusals ]; then
  mode=level
  record 1 1
  [ -s "$replay" ] || { echo "FAIL: no recording"; exit 1; }
  fails=0
  printf 'not a replay at all' >"$work/text.replay"
  expect_refusal "another file" "$work/text.replay" "not a replay" || fails=1
  head -c 40 "$replay" >"$work/cut.replay"
  expect_refusal "a cut file" "$work/cut.replay" "cut short" || fails=1
  expect_refusal "no file" "$work/none.replay" "no such file" || fails=1
  # The same recording, said to come from another build.
  python3 - "$replay" "$work/other.replay" <<'EOF' || fails=1
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
raw, packed = struct.unpack('<II', data[20:28])
payload = zlib.decompress(data[28:28 + packed])
n = struct.unpack('<I', payload[:4])[0]
meta = payload[4:4 + n].replace(b'"version":"', b'"version":"0.0 (build 000000000000) was ', 1)
payload = struct.pack('<I', len(meta)) + meta + payload[4 + n:]
packed = zlib.compress(payload, 9)
out = data[:20] + struct.pack('<II', len(payload), len(packed)) + packed + struct.pack('<I', zlib.crc32(packed))
open(sys.argv[2], 'wb').write(out)
EOF
  expect_refusal "another version" "$work/other.replay" "plays back only in the version that recorded it" || fails=1
  exit $fails
fi

# A lost level or a failed expectation still leaves a recording to play back.
record "$@"
if [ ! -s "$replay" ]; then
  echo "FAIL: the run left no recording"
  exit 1
fi
echo "recorded $(stat -c %s "$replay") bytes"
"$program" --headless --replay "$replay" --log-level warning
