# render_demo takes a screenshot in a real X11 window under Xvfb, and again on SDL's offscreen
# (EGL) driver; each picture must be 1280x720 and far from blank.
set(_shot ${CMAKE_SOURCE_DIR}/tools/render_demo/screenshot_test.sh)
add_test(NAME render_demo_xvfb_screenshot
         COMMAND ${_shot} xvfb $<TARGET_FILE:render_demo> $<TARGET_FILE:render_shot_check>
                 ${CMAKE_BINARY_DIR}/render_demo_xvfb.png)
set_tests_properties(render_demo_xvfb_screenshot PROPERTIES TIMEOUT 120 LABELS gl)
add_test(NAME render_demo_offscreen_screenshot
         COMMAND ${_shot} offscreen $<TARGET_FILE:render_demo> $<TARGET_FILE:render_shot_check>
                 ${CMAKE_BINARY_DIR}/render_demo_offscreen.png)
set_tests_properties(render_demo_offscreen_screenshot PROPERTIES TIMEOUT 60 LABELS gl)
