# The web build's libraries (emcmake, see tools/build.sh web): tools/web/sysroot.sh builds
# them from Debian's source packages, at the desktop build's versions, into the sysroot of
# the build's own emscripten cache, where the toolchain finds them. The targets carry the
# desktop build's names, so engine/ and game/ link the same way on both.
# The sysroot's include folder is the compiler's own: named again with -isystem it would
# come before the compiler's built-in headers and break them.
list(APPEND CMAKE_C_IMPLICIT_INCLUDE_DIRECTORIES ${EMSCRIPTEN_SYSROOT}/include)
list(APPEND CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES ${EMSCRIPTEN_SYSROOT}/include)
set(ENV{PKG_CONFIG_LIBDIR} "${EMSCRIPTEN_SYSROOT}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED) # named by HarfBuzz's package (a no-op without threads)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(pugixml REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CLI11 REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(FRIBIDI REQUIRED IMPORTED_TARGET fribidi)

find_package(SDL2 REQUIRED)
find_package(SDL2_ttf REQUIRED)
find_package(SDL2_mixer REQUIRED)
foreach(lib SDL2_ttf SDL2_mixer)
  if(NOT TARGET ${lib}::${lib})
    add_library(${lib}::${lib} INTERFACE IMPORTED)
    target_link_libraries(${lib}::${lib} INTERFACE ${lib}::${lib}-static)
  endif()
endforeach()

# The compiler's standard library lacks <coroutine> and floating-point <charconv>: the web
# build's own versions of both come first on the include path.
# Scene, level and save files report their errors through exceptions caught by the loaders:
# the browser's own exceptions (far cheaper than emscripten's JavaScript ones, which turn
# every call that may throw into a call out to JavaScript and back).
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
add_compile_options(-isystem ${CMAKE_SOURCE_DIR}/engine/platform/web/compat
                    -Wno-deprecated-experimental-coroutine)
