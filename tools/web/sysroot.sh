#!/usr/bin/env bash
# Builds the libraries of the web build from Debian's own source packages, at the versions
# the desktop build uses, into the sysroot of a private emscripten cache under build-web/.
# Nothing is fetched from anywhere but Debian's mirror; what was built once is kept and a
# later run only checks it (about a second).
#
#   tools/web/sysroot.sh          build what is missing
#   tools/web/sysroot.sh --clean  forget everything built and start again
#
# Where things go (see tools/web/env.sh):
#   build-web/apt/       a private deb-src list and its package lists (the system's lists
#                        are not touched)
#   build-web/deps/      the downloaded and unpacked sources, one build folder each
#   build-web/emcache/   a copy of emscripten's cache; its sysroot/ receives the libraries
#                        (headers, static libraries, CMake and pkg-config files)
# A library is built again when its Debian version changes: build-web/emcache/sysroot/
# .aerolane/NAME holds the version it was built from.
#
# A clean run takes about 5 minutes on 2 cores (HarfBuzz is most of it).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=env.sh
source "$here/env.sh"

if [ "${1:-}" = "--clean" ]; then
  rm -rf "$WEB_DIR/deps" "$EM_CACHE"
  shift
fi
jobs="${AEROLANE_JOBS:-$(nproc)}"

fail() {
  echo "web sysroot: $*" >&2
  exit 1
}
command -v emcc >/dev/null || fail "emcc not found: tools/setup.sh web installs Debian's emscripten"
command -v dpkg-source >/dev/null || fail "dpkg-source not found (Debian's dpkg-dev)"

# The libraries: our name, Debian's source package, and the desktop build's package whose
# version the web build must match.
libraries=(
  "zlib zlib zlib1g-dev"
  "sdl2 libsdl2 libsdl2-dev"
  "freetype freetype libfreetype-dev"
  "harfbuzz harfbuzz libharfbuzz-dev"
  "fribidi fribidi libfribidi-dev"
  "sdl2_ttf libsdl2-ttf libsdl2-ttf-dev"
  "sdl2_mixer libsdl2-mixer libsdl2-mixer-dev"
  "bullet bullet libbullet-dev"
  "sqlite sqlite3 libsqlite3-dev"
  "pugixml pugixml libpugixml-dev"
  "fmt fmtlib libfmt-dev"
  "json nlohmann-json3 nlohmann-json3-dev"
  "cli11 cli11 libcli11-dev"
  "stb libstb libstb-dev"
)

# ---- the emscripten cache: a writable copy of Debian's frozen one
if [ ! -f "$EM_CACHE/.aerolane-copied" ]; then
  echo "web sysroot: copying emscripten's cache to $EM_CACHE" >&2
  rm -rf "$EM_CACHE"
  mkdir -p "$(dirname "$EM_CACHE")"
  cp -a /usr/share/emscripten/cache "$EM_CACHE"
  touch "$EM_CACHE/.aerolane-copied"
fi
stamps="$WEB_SYSROOT/.aerolane"
mkdir -p "$stamps"

# ---- a private source list: the system's debian.sources with Types: deb-src
apt_dir="$WEB_DIR/apt"
apt_opts=()
apt_ready=0
apt_prepare() {
  [ "$apt_ready" -eq 1 ] && return
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  # apt reads a list in the deb822 format by its .sources name, one-line entries by .list.
  local system=/etc/apt/sources.list.d/debian.sources list
  if [ -f "$system" ]; then
    list="$apt_dir/debian.sources"
    sed -e 's/^Types:.*/Types: deb-src/' "$system" >"$list"
  elif [ -f /etc/apt/sources.list ]; then
    list="$apt_dir/debian.list"
    sed -n -e 's/^deb /deb-src /p' /etc/apt/sources.list >"$list"
  else
    fail "no Debian source list found (/etc/apt/sources.list.d/debian.sources)"
  fi
  apt_opts=(-o "Dir::Etc::sourcelist=$list" -o "Dir::Etc::sourceparts=-"
            -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
            -o "APT::Sandbox::User=$(id -un)")
  echo "web sysroot: reading Debian's source lists" >&2
  apt-get "${apt_opts[@]}" update -qq >"$apt_dir/update.log" 2>&1 || {
    cat "$apt_dir/update.log" >&2
    fail "apt-get update of the source list failed"
  }
  apt_ready=1
}

# fetch SOURCE VERSION: unpacks Debian's source package (with Debian's patches) into
# $src_dir.
fetch() {
  local source=$1 version=$2 dir="$WEB_DIR/deps/src"
  local upstream=${version#*:}
  upstream=${upstream%-*}
  local unpacked="$dir/$source-$upstream"
  if [ ! -f "$unpacked/.aerolane-$version" ]; then
    apt_prepare
    mkdir -p "$dir"
    rm -rf "$unpacked"
    (cd "$dir" && apt-get "${apt_opts[@]}" source --download-only -qq "$source=$version") >&2 ||
      fail "apt-get source $source=$version failed"
    local dsc
    dsc=$(ls "$dir/${source}_${version#*:}.dsc")
    (cd "$dir" && dpkg-source --no-check -x "$dsc" "$unpacked") >"$dir/$source.unpack.log" 2>&1 || {
      cat "$dir/$source.unpack.log" >&2
      fail "dpkg-source -x $dsc failed"
    }
    touch "$unpacked/.aerolane-$version"
  fi
  src_dir=$unpacked
}

# cmake_build NAME SOURCE_DIR [CMAKE ARGS...]: configure, build and install into the sysroot.
cmake_build() {
  local name=$1 src=$2
  shift 2
  local b="$WEB_DIR/deps/build/$name"
  rm -rf "$b" && mkdir -p "$b"
  emcmake cmake -S "$src" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$WEB_SYSROOT" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" >"$b.log" 2>&1 &&
    cmake --build "$b" -j"$jobs" >>"$b.log" 2>&1 &&
    cmake --install "$b" >>"$b.log" 2>&1 || {
    tail -n 40 "$b.log" >&2
    fail "$name failed to build (whole log: $b.log)"
  }
}

write_pc() { # write_pc NAME DESCRIPTION VERSION LIBS [CFLAGS]
  mkdir -p "$WEB_SYSROOT/lib/pkgconfig"
  cat >"$WEB_SYSROOT/lib/pkgconfig/$1.pc" <<PC
prefix=$WEB_SYSROOT
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: $1
Description: $2
Version: $3
Libs: -L\${libdir} $4
Cflags: -I\${includedir} ${5:-}
PC
}

build_one() {
  local name=$1 src=$2 version=$3
  case "$name" in
  sdl2)
    cmake_build sdl2 "$src" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF ;;
  freetype)
    # With the sysroot's zlib (built first), not the copy of its inflate code FreeType would
    # otherwise carry: the two would clash at the link.
    cmake_build freetype "$src" -DFT_REQUIRE_ZLIB=ON -DZLIB_ROOT="$WEB_SYSROOT" -DFT_DISABLE_BZIP2=ON \
      -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON ;;
  harfbuzz)
    cmake_build harfbuzz "$src" -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF \
      -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_TESTS=OFF ;;
  fribidi)
    # Autotools, whose config.sub (2019) predates emscripten's own triplet: the plain wasm32
    # one serves. The Unicode tables ship generated, so nothing runs on the build machine.
    local b="$WEB_DIR/deps/build/fribidi"
    rm -rf "$b" && mkdir -p "$b"
    (cd "$b" && emconfigure "$src/configure" --host=wasm32 --prefix="$WEB_SYSROOT" \
      --disable-shared --enable-static &&
      emmake make -j"$jobs" -C lib && emmake make -C lib install &&
      emmake make install-pkgconfigDATA) >"$b.log" 2>&1 || {
      tail -n 40 "$b.log" >&2
      fail "fribidi failed to build (whole log: $b.log)"
    } ;;
  sdl2_ttf)
    cmake_build sdl2_ttf "$src" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF ;;
  sdl2_mixer)
    # The game's sounds and music are WAV files: the built-in WAV decoder is all it needs.
    cmake_build sdl2_mixer "$src" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF \
      -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
      -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON ;;
  bullet)
    cmake_build bullet "$src" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
      -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF \
      -DINSTALL_LIBS=ON -DUSE_DOUBLE_PRECISION=OFF -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF ;;
  sqlite)
    # The amalgamation is made on the build machine (it needs tclsh), then compiled to wasm.
    local b="$WEB_DIR/deps/build/sqlite"
    rm -rf "$b" && mkdir -p "$b"
    (cd "$b" && "$src/configure" --disable-tcl >/dev/null && make sqlite3.c &&
      emcc -O2 -c sqlite3.c -o sqlite3.o -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
        -DSQLITE_DEFAULT_FOREIGN_KEYS=0 -DSQLITE_ENABLE_COLUMN_METADATA &&
      emar rcs libsqlite3.a sqlite3.o &&
      mkdir -p "$WEB_SYSROOT/include" "$WEB_SYSROOT/lib" &&
      cp sqlite3.h sqlite3ext.h "$WEB_SYSROOT/include/" && cp libsqlite3.a "$WEB_SYSROOT/lib/") \
      >"$b.log" 2>&1 || {
      tail -n 40 "$b.log" >&2
      fail "sqlite failed to build (whole log: $b.log)"
    }
    write_pc sqlite3 "SQL database engine" "${version%%-*}" -lsqlite3 ;;
  pugixml)
    cmake_build pugixml "$src" -DPUGIXML_BUILD_TESTS=OFF ;;
  fmt)
    cmake_build fmt "$src" -DFMT_TEST=OFF -DFMT_DOC=OFF ;;
  json)
    cmake_build json "$src" -DJSON_BuildTests=OFF -DJSON_Install=ON ;;
  cli11)
    cmake_build cli11 "$src" -DCLI11_BUILD_TESTS=OFF -DCLI11_BUILD_EXAMPLES=OFF -DCLI11_BUILD_DOCS=OFF ;;
  stb)
    # Header-only upstream; Debian's libstb also ships the implementations as a library,
    # which is what the game links: the image reader and writer.
    local b="$WEB_DIR/deps/build/stb"
    rm -rf "$b" && mkdir -p "$b" "$WEB_SYSROOT/include/stb" "$WEB_SYSROOT/lib"
    cp "$src"/*.h "$WEB_SYSROOT/include/stb/"
    printf '#define STB_IMAGE_IMPLEMENTATION\n#include "stb_image.h"\n#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include "stb_image_write.h"\n' >"$b/stb.c"
    (emcc -O2 -c "$b/stb.c" -I"$src" -o "$b/stb.o" && emar rcs "$WEB_SYSROOT/lib/libstb.a" "$b/stb.o") \
      >"$b.log" 2>&1 || {
      cat "$b.log" >&2
      fail "stb failed to build"
    }
    write_pc stb "single-file public domain libraries" "${version%%-*}" -lstb "-I\${includedir}/stb" ;;
  zlib)
    # Recordings of level attempts are packed with it (engine/replay). Its sources compiled
    # as they are: the CMake file of Debian's source (which leaves out win32/) does not
    # configure, and would rename the source's zconf.h.
    local b="$WEB_DIR/deps/build/zlib"
    rm -rf "$b" && mkdir -p "$b" "$WEB_SYSROOT/include" "$WEB_SYSROOT/lib"
    [ -f "$src/zconf.h" ] || cp "$src/zconf.h.included" "$src/zconf.h"
    (cd "$b" && for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast \
        inflate inftrees trees uncompr zutil; do
        emcc -O2 -c "$src/$c.c" -I"$src" -DHAVE_UNISTD_H -o "$c.o" || exit 1
      done && emar rcs libz.a ./*.o && cp libz.a "$WEB_SYSROOT/lib/" &&
      cp "$src/zlib.h" "$src/zconf.h" "$WEB_SYSROOT/include/") >"$b.log" 2>&1 || {
      tail -n 40 "$b.log" >&2
      fail "zlib failed to build (whole log: $b.log)"
    }
    write_pc zlib "zlib compression library" "${version%%-*}" -lz ;;
  *) fail "no recipe for $name" ;;
  esac
}

# Raised when a library's recipe above changes, so a kept sysroot builds it again.
recipe_revision() {
  case "$1" in
  freetype) echo 2 ;; # linked with the sysroot's zlib
  *) echo 1 ;;
  esac
}

started=$(date +%s)
built=()
for entry in "${libraries[@]}"; do
  read -r name source devpkg <<<"$entry"
  version=$(dpkg-query -W -f='${source:Version}' "$devpkg" 2>/dev/null) ||
    fail "$devpkg is not installed: run tools/setup.sh first (the web build matches its version)"
  [ -n "$version" ] || fail "cannot tell the version of $devpkg"
  # A library is built again when its Debian version or its recipe here changes.
  stamp="$version recipe $(recipe_revision "$name")"
  if [ "$(cat "$stamps/$name" 2>/dev/null)" = "$stamp" ]; then continue; fi
  echo "web sysroot: building $name $version from Debian's source package $source" >&2
  fetch "$source" "$version"
  build_one "$name" "$src_dir" "$version"
  echo "$stamp" >"$stamps/$name"
  built+=("$name")
done
if [ ${#built[@]} -gt 0 ]; then
  echo "web sysroot: built ${built[*]} in $(($(date +%s) - started)) s" >&2
fi
