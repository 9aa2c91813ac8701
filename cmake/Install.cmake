# `cmake --install build [--prefix DIR]` gives a runnable game:
#   bin/aerolane
#   share/aerolane/assets/         the authored assets, the generated sounds, sprites and
#                                  garage prefabs and the autopilot's ghosts of the levels
#   share/applications/aerolane.desktop, share/icons/hicolor/{scalable,128x128,256x256}/apps/aerolane.*
#   share/metainfo/com.example.Aerolane.metainfo.xml (the AppStream description, named by its id)
#   share/man/man6/aerolane.6, share/doc/aerolane/LICENSE
# The program finds its assets in ../share/aerolane/assets beside its own folder.
include(GNUInstallDirs)
install(TARGETS aerolane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/aerolane/assets)
install(DIRECTORY ${CMAKE_BINARY_DIR}/assets/audio ${CMAKE_BINARY_DIR}/assets/sprites
                  ${CMAKE_BINARY_DIR}/assets/prefabs ${CMAKE_BINARY_DIR}/assets/ghosts
        DESTINATION ${CMAKE_INSTALL_DATADIR}/aerolane/assets)
install(FILES ${CMAKE_SOURCE_DIR}/dist/aerolane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/aerolane.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_BINARY_DIR}/assets/sprites/app_icon.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps
        RENAME aerolane.png)
install(FILES ${CMAKE_BINARY_DIR}/assets/sprites/app_icon_256.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME aerolane.png)
install(FILES ${CMAKE_SOURCE_DIR}/dist/aerolane.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME com.example.Aerolane.metainfo.xml)
install(FILES ${CMAKE_BINARY_DIR}/aerolane.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
