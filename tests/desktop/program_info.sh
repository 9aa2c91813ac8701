#!/usr/bin/env bash
# --version names the build's version; the manual page (built from the option table) lists
# every option --help lists, and renders without a warning.
#   program_info.sh AEROLANE MANPAGE VERSION
set -u
game=$1 page=$2 version=$3
fail=0
got=$("$game" --version); rc=$?
[ "$rc" -eq 0 ] && [ "$got" = "aerolane $version" ] || { echo "--version: exit $rc, '$got' (expected 'aerolane $version')"; fail=1; }
[ -s "$page" ] || { echo "no manual page at $page"; exit 1; }
cmp -s "$page" <("$game" --man-page) || { echo "$page is not what --man-page prints now"; fail=1; }
rendered=$(MANWIDTH=200 man -l -Tutf8 "$page" 2>/dev/null | col -b)
for option in $("$game" --help | grep -oE '^  --[a-z-]+'); do
  grep -qE "^ +$option( |$)" <<<"$rendered" || { echo "the manual page lacks $option"; fail=1; }
done
for section in NAME SYNOPSIS DESCRIPTION OPTIONS COMMANDS ENVIRONMENT FILES "EXIT STATUS"; do
  grep -q "^$section" <<<"$rendered" || { echo "the manual page lacks $section"; fail=1; }
done
warnings=$(groff -man -ww -z "$page" 2>&1)
[ -z "$warnings" ] || { echo "groff warns:"; echo "$warnings"; fail=1; }
exit $fail
