#!/usr/bin/env bash
# Formats the C++ sources with the project's .clang-format.
#
#   tools/format.sh [FILE...]      rewrites the given files (default: every source file)
#   tools/format.sh --check [FILE...]
#                                  changes nothing; lists the files that are not formatted
#                                  and exits 1 when there is any
set -euo pipefail
cd "$(dirname "$0")/.."
tool=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$tool" ] || { echo "format: clang-format is not installed (apt-get install clang-format)" >&2; exit 2; }
check=0
if [ "${1:-}" = "--check" ]; then check=1; shift; fi
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v '^build')
fi
if [ "$check" -eq 0 ]; then
  "$tool" -i --style=file "${files[@]}"
  exit 0
fi
bad=0
for f in "${files[@]}"; do
  if ! "$tool" --style=file --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f"
    bad=1
  fi
done
exit "$bad"
