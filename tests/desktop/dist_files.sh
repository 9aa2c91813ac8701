#!/usr/bin/env bash
# The files a desktop installs beside the program: the AppStream metainfo validates, names
# the desktop entry, the licence and this version; the desktop entry names the icon.
#   dist_files.sh SOURCE_DIR VERSION [BUILD_DIR]   (with a build: also installs it into a scratch prefix)
set -u
src=$1 version=$2
fail=0
meta="$src/dist/aerolane.metainfo.xml"
out=$(appstreamcli validate --no-net --explain "$meta" 2>&1) || { echo "appstreamcli validate failed:"; echo "$out"; fail=1; }
grep -q '<launchable type="desktop-id">aerolane.desktop</launchable>' "$meta" || { echo "the metainfo does not launch aerolane.desktop"; fail=1; }
grep -q "<release version=\"$version\"" "$meta" || { echo "the metainfo has no release $version"; fail=1; }
grep -q '<project_license>MIT</project_license>' "$meta" || { echo "the metainfo's licence is not the LICENSE file's (MIT)"; fail=1; }
head -1 "$src/LICENSE" | grep -q "MIT License" || { echo "LICENSE is not the MIT licence"; fail=1; }
grep -q '^Icon=aerolane$' "$src/dist/aerolane.desktop" || { echo "the desktop entry names no icon 'aerolane'"; fail=1; }
# An installed tree has every one of them where a desktop looks.
if [ -n "${3:-}" ]; then
  build=$3
  prefix=$(mktemp -d)
  trap 'rm -rf "$prefix"' EXIT
  cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }
  for f in bin/aerolane share/applications/aerolane.desktop share/metainfo/com.example.Aerolane.metainfo.xml \
           share/icons/hicolor/scalable/apps/aerolane.svg share/icons/hicolor/128x128/apps/aerolane.png \
           share/icons/hicolor/256x256/apps/aerolane.png share/man/man6/aerolane.6 share/doc/aerolane/LICENSE \
           share/aerolane/assets/sprites/app_icon.png; do
    [ -s "$prefix/$f" ] || { echo "not installed: $f"; fail=1; }
  done
  "$prefix/bin/aerolane" --version | grep -q "^aerolane $version$" || { echo "the installed program has another version"; fail=1; }
fi
exit $fail
