# Every level is played by the autopilot from its intro to its end; each must be won.
foreach(n 1 2 3)
  add_test(NAME level_${n}_autopilot COMMAND ${CMAKE_SOURCE_DIR}/tests/run_level.sh $<TARGET_FILE:aerolane> ${n})
  set_tests_properties(level_${n}_autopilot PROPERTIES TIMEOUT 300 ENVIRONMENT "SDL_AUDIODRIVER=dummy")
endforeach()
