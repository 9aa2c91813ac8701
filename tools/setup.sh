#!/usr/bin/env bash
# Installs the Debian packages Aerolane needs to build, test and run.
# Only what is missing is installed; a no-op run takes about a second.
#
#   tools/setup.sh         what ./play and ./check need (GCC's sanitizers come with it;
#                          clang-format for ./check's format check, python3 for its
#                          include-cycle check; appstream, man-db, x11-utils and
#                          xdotool for the tests of the desktop files and the window)
#   tools/setup.sh fuzz    also the clang toolchain of tools/fuzz.sh
#   tools/setup.sh web     also what the web build and its browser test need: Debian's
#                          emscripten (with its clang, binaryen and nodejs), dpkg-dev and tclsh
#                          (the libraries are built from Debian's source packages),
#                          python3-fonttools (the fonts are cut down), Debian's chromium,
#                          and the test's npm packages (puppeteer-core, which downloads no
#                          browser) in tests/web/node_modules
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libepoxy-dev libegl-dev libgl1-mesa-dri libstb-dev libfribidi-dev
  libbullet-dev libpugixml-dev nlohmann-json3-dev libsqlite3-dev libcli11-dev libfmt-dev
  libcurl4-openssl-dev zlib1g-dev
  libgtest-dev libbenchmark-dev
  fonts-dejavu-core fonts-noto-core fonts-noto-cjk
  xvfb xauth
  clang-format-14 python3
  appstream man-db x11-utils xdotool
)
case "${1:-}" in
  "") ;;
  fuzz) packages+=(clang-14 libclang-rt-14-dev) ;;
  web) packages+=(emscripten dpkg-dev tcl8.6 python3-fonttools chromium) ;;
  *) echo "usage: tools/setup.sh [fuzz|web]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The browser test's npm packages, as locked in tests/web/package-lock.json.
npm_packages() {
  [ "${1:-}" = "web" ] || return 0
  local dir
  dir="$(cd "$(dirname "$0")/.." && pwd)/tests/web"
  if [ ! -d "$dir/node_modules/puppeteer-core" ]; then
    command -v npm >/dev/null || { echo "setup: npm not found (it comes with Node.js)" >&2; exit 1; }
    echo "setup: installing the browser test's npm packages in tests/web" >&2
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error) >&2
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  npm_packages "${1:-}"
  exit 0
fi

echo "setup: installing ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/tmp/aerolane-setup.log 2>&1; then
  # A stale package list is the usual cause; refresh it once and retry.
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq >>/tmp/aerolane-setup.log 2>&1 || true
  if ! "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >>/tmp/aerolane-setup.log 2>&1; then
    echo "setup: apt-get failed; see /tmp/aerolane-setup.log" >&2
    tail -n 20 /tmp/aerolane-setup.log >&2
    exit 1
  fi
fi
npm_packages "${1:-}"
