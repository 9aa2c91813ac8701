# The game itself in a real window under Xvfb: its screenshot must be a full, far-from-blank picture.
add_test(NAME game_xvfb_screenshot
         COMMAND ${CMAKE_SOURCE_DIR}/tests/game_screenshot.sh $<TARGET_FILE:aerolane>
                 $<TARGET_FILE:render_shot_check> ${CMAKE_BINARY_DIR}/game_xvfb.png)
set_tests_properties(game_xvfb_screenshot PROPERTIES TIMEOUT 120 LABELS gl)
