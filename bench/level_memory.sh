#!/usr/bin/env bash
# Where a level's memory goes: plays LEVEL with the autopilot for SECONDS in a 1280x720
# window on two cores (taskset -c 0,1, LP_NUM_THREADS=2, Mesa's llvmpipe), samples
# /proc/PID/smaps_rollup four times a second and prints the sample with the highest RSS,
# split into anonymous memory (what the process itself allocated: heap, driver buffers,
# generated code) and file-backed pages (mapped libraries and files), plus the biggest
# mappings of that moment (TOP=N of them, 12 by default).
#
#   bench/level_memory.sh [BINARY] [LEVEL] [SECONDS]   (default build/aerolane, 10, 20)
#
# Starts its own Xvfb (needs Xvfb on PATH). The level's own store lives in a temporary folder.
set -euo pipefail
bin="${1:-build/aerolane}"
level="${2:-10}"
seconds="${3:-20}"
# shellcheck source-path=SCRIPTDIR source=own_xvfb.sh
source "$(cd "$(dirname "$0")" && pwd)/own_xvfb.sh"
# shellcheck disable=SC2119
own_xvfb
display="$DISPLAY"

LP_NUM_THREADS=2 DISPLAY="$display" taskset -c 0,1 "$bin" --level "$level" --autopilot \
  --seconds "$seconds" --windowed --data-dir "$tmp" --log-level warn >"$tmp/log" 2>&1 &
pid=$!
best=0
while kill -0 "$pid" 2>/dev/null; do
  if rss=$(awk '/^Rss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null) && [ -n "$rss" ]; then
    if [ "$rss" -gt "$best" ]; then
      best=$rss
      cp "/proc/$pid/smaps_rollup" "$tmp/peak_rollup" 2>/dev/null || true
      cp "/proc/$pid/smaps" "$tmp/peak_smaps" 2>/dev/null || true
    fi
  fi
  sleep 0.25
done
wait "$pid" || { echo "the run failed:"; tail -5 "$tmp/log"; exit 1; }

field() { awk -v k="$1:" '$1 == k {print $2}' "$tmp/peak_rollup"; }
mb() { awk -v kb="$1" 'BEGIN {printf "%.1f", kb / 1024}'; }
rss=$(field Rss)
anon=$(field Anonymous)
shmem=$(field Pss_Shmem)
echo "level $level, peak RSS $(mb "$rss") MB: anonymous $(mb "$anon") MB," \
  "file-backed $(mb $((rss - anon - shmem))) MB, shared memory $(mb "$shmem") MB" \
  "(Pss_Anon $(mb "$(field Pss_Anon)") MB)"
echo "biggest mappings at the peak (RSS KB, anonymous KB, what):"
awk '/^[0-9a-f]+-[0-9a-f]+ / {name = ($6 == "" ? "[anonymous]" : $6)}
     $1 == "Rss:" {rss[name] += $2}
     $1 == "Anonymous:" {anon[name] += $2}
     END {for (n in rss) printf "%8d %8d  %s\n", rss[n], anon[n], n}' "$tmp/peak_smaps" |
  sort -rn | head -"${TOP:-12}"
