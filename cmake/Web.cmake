# The web build's game: aerolane.js + aerolane.wasm, the asset package aerolane.data (with
# its loader aerolane.data.js) and the page, all in page/ of the build folder, ready for any
# static host. tools/build.sh web runs it (emcmake).
#
# The generated sounds, sprites and textures come from the desktop build's generators
# (AEROLANE_GENERATED_ASSETS, build/assets by default: tools/build.sh web builds them there
# first). The fonts are the Debian packages' files, packed under the paths the text shaper
# reads on the desktop.
set(AEROLANE_GENERATED_ASSETS ${CMAKE_SOURCE_DIR}/build/assets
    CACHE PATH "the desktop build's generated assets (audio/, sprites/, textures/)")
set(AEROLANE_WEB_FONTS
    /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
    /usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf /usr/share/fonts/truetype/noto/NotoNaskhArabic-Bold.ttf
    CACHE STRING "font files packed at their own paths")
set(AEROLANE_WEB_CJK_FONTS
    /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc /usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc
    CACHE STRING "CJK font collections: cut down to the characters of the game's texts, then packed")

set(page ${CMAKE_BINARY_DIR}/page)
file(MAKE_DIRECTORY ${page})
set_target_properties(aerolane PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${page} SUFFIX ".js")
target_link_options(aerolane PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=1MB
  -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sENVIRONMENT=web -sEXIT_RUNTIME=0
  "-sEXPORTED_RUNTIME_METHODS=['FS','ccall']"
  --js-library ${CMAKE_SOURCE_DIR}/web/library.js
  --pre-js ${CMAKE_SOURCE_DIR}/web/pre.js)
set_property(TARGET aerolane APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/pre.js
                                                          ${CMAKE_SOURCE_DIR}/web/library.js)

# ---- the asset package
file(GLOB_RECURSE authored CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
set(cjk_dir ${CMAKE_BINARY_DIR}/fonts)
set(cjk_outputs "")
set(pack_args --preload ${CMAKE_SOURCE_DIR}/assets@/assets ${CMAKE_BINARY_DIR}/audio@/assets/audio)
foreach(d sprites textures ghosts prefabs)
  list(APPEND pack_args ${AEROLANE_GENERATED_ASSETS}/${d}@/assets/${d})
endforeach()
# The sounds at half their rate: the music is most of the download (tools/web/pack_audio.py).
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/audio/clips.json
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/web/pack_audio.py ${AEROLANE_GENERATED_ASSETS}/audio
          ${CMAKE_BINARY_DIR}/audio
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/web/pack_audio.py ${AEROLANE_GENERATED_ASSETS}/audio/clips.json
  COMMENT "Halving the sample rate of the sounds for the web"
  VERBATIM)
foreach(f ${AEROLANE_WEB_FONTS})
  list(APPEND pack_args ${f}@${f})
endforeach()
foreach(f ${AEROLANE_WEB_CJK_FONTS})
  get_filename_component(n ${f} NAME)
  list(APPEND cjk_outputs ${cjk_dir}/${n})
  list(APPEND pack_args ${cjk_dir}/${n}@${f})
endforeach()
add_custom_command(OUTPUT ${cjk_outputs}
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/web/subset_fonts.py --out ${cjk_dir}
          --texts ${CMAKE_SOURCE_DIR}/assets ${AEROLANE_WEB_CJK_FONTS}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/web/subset_fonts.py ${authored}
  COMMENT "Cutting the CJK fonts down to the game's texts"
  VERBATIM)
add_custom_command(OUTPUT ${page}/aerolane.data ${page}/aerolane.data.js
  COMMAND python3 ${EMSCRIPTEN_ROOT_PATH}/tools/file_packager.py ${page}/aerolane.data ${pack_args}
          --js-output=${page}/aerolane.data.js
  DEPENDS ${authored} ${cjk_outputs} ${CMAKE_BINARY_DIR}/audio/clips.json
          ${AEROLANE_GENERATED_ASSETS}/sprites/sprites.json ${AEROLANE_GENERATED_ASSETS}/textures/textures.json
  COMMENT "Packing the assets into page/aerolane.data"
  VERBATIM)

# ---- the page
set(page_files index.html page.js page.css)
set(page_outputs "")
foreach(f ${page_files})
  add_custom_command(OUTPUT ${page}/${f}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/${f} ${page}/${f}
    DEPENDS ${CMAKE_SOURCE_DIR}/web/${f}
    VERBATIM)
  list(APPEND page_outputs ${page}/${f})
endforeach()
add_custom_target(web_page ALL DEPENDS ${page}/aerolane.data ${page}/aerolane.data.js ${page_outputs})
add_dependencies(aerolane web_page)
