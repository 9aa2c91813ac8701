# `cmake --install build [--prefix DIR]` gives a runnable game:
#   bin/aerolane
#   share/aerolane/assets/         the authored assets, the generated sounds and sprites and
#                                  the autopilot's ghosts of the levels
#   share/applications/aerolane.desktop, share/icons/hicolor/scalable/apps/aerolane.svg
# The program finds its assets in ../share/aerolane/assets beside its own folder.
include(GNUInstallDirs)
install(TARGETS aerolane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/aerolane/assets)
install(DIRECTORY ${CMAKE_BINARY_DIR}/assets/audio ${CMAKE_BINARY_DIR}/assets/sprites ${CMAKE_BINARY_DIR}/assets/ghosts
        DESTINATION ${CMAKE_INSTALL_DATADIR}/aerolane/assets)
install(FILES ${CMAKE_SOURCE_DIR}/dist/aerolane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/aerolane.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
