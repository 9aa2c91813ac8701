# The desktop basics: no-display exits, --version and the manual page, the files a desktop
# installs, and the window (icon, remembered place, log file) under Xvfb.
set(_desk ${CMAKE_SOURCE_DIR}/tests/desktop)
add_test(NAME desktop_no_display COMMAND ${_desk}/no_display.sh $<TARGET_FILE:aerolane>)
set_tests_properties(desktop_no_display PROPERTIES TIMEOUT 120)
add_test(NAME desktop_program_info
         COMMAND ${_desk}/program_info.sh $<TARGET_FILE:aerolane> ${CMAKE_BINARY_DIR}/aerolane.6 ${PROJECT_VERSION})
set_tests_properties(desktop_program_info PROPERTIES TIMEOUT 60)
add_test(NAME desktop_dist_files COMMAND ${_desk}/dist_files.sh ${CMAKE_SOURCE_DIR} ${PROJECT_VERSION} ${CMAKE_BINARY_DIR})
set_tests_properties(desktop_dist_files PROPERTIES TIMEOUT 120)
add_test(NAME desktop_window
         COMMAND env -u SDL_VIDEODRIVER xvfb-run -a -s "-screen 0 1600x1000x24" ${_desk}/window.sh $<TARGET_FILE:aerolane>)
set_tests_properties(desktop_window PROPERTIES TIMEOUT 120 LABELS gl ENVIRONMENT "SDL_AUDIODRIVER=dummy")
