# Sourced by the web build's scripts: where the web build lives and the environment
# Debian's emscripten needs to work from a writable cache.
#
#   WEB_DIR     the web build's folder (build-web/ of the checkout; AEROLANE_WEB_DIR overrides)
#   EM_CACHE    a writable copy of emscripten's cache; its sysroot/ also holds the
#               dependencies that tools/web/sysroot.sh builds
web_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export WEB_DIR="${AEROLANE_WEB_DIR:-$web_root/build-web}"
export EM_CACHE="$WEB_DIR/emcache"
# The copy is ours to add to (the system's stays frozen and untouched).
export EM_FROZEN_CACHE=0
# The optimizer needs Debian's acorn, which nodejs does not look for by itself.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
export WEB_SYSROOT="$EM_CACHE/sysroot"
