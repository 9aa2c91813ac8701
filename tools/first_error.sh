# shellcheck shell=bash
# Sourced by the build scripts. `run_build WHAT COMMAND...` runs a build command with its own
# progress showing; when it fails, the first compiler error is repeated at the end, where it
# cannot scroll away behind other jobs' output, after "build: FAILED (WHAT). The first
# error:", and the script exits 1.
run_build() {
  local what=$1 log first
  shift
  log=$(mktemp)
  if ! "$@" 2>&1 | tee "$log"; then
    echo >&2
    echo "build: FAILED ($what). The first error:" >&2
    first=$(grep -n -m1 -E 'error:|Error |FAILED:' "$log" | cut -d: -f1)
    if [ -n "$first" ]; then
      tail -n +"$first" "$log" | grep -v '^\[[0-9]*/[0-9]*\]' | head -n 20 >&2
    else
      tail -n 20 "$log" >&2
    fi
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
}
