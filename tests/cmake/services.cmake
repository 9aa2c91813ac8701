# The start-up chain and the ads on screen under Xvfb (pictures kept in build/service_shots/).
find_program(AEROLANE_XVFB_RUN xvfb-run)
if(AEROLANE_XVFB_RUN AND TARGET render_shot_check)
  add_test(NAME services_xvfb_screenshots
           COMMAND ${CMAKE_SOURCE_DIR}/tests/services_screenshots.sh $<TARGET_FILE:aerolane>
                   $<TARGET_FILE:render_shot_check> ${CMAKE_BINARY_DIR}/service_shots)
  set_tests_properties(services_xvfb_screenshots PROPERTIES TIMEOUT 240 LABELS gl)
endif()
