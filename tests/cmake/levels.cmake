# Every level is played by the autopilot from its intro to its end with every car; each
# run must win. The runs are headless and independent, so ctest runs them in parallel.
foreach(n 1 2 3 4 5 6 7 8 9 10)
  foreach(k 1 2 3 4 5 6)  # cars are numbered 1-6, as in --car
    add_test(NAME level_${n}_car_${k}_autopilot
             COMMAND ${CMAKE_SOURCE_DIR}/tests/run_level.sh $<TARGET_FILE:aerolane> ${n} ${k})
    set_tests_properties(level_${n}_car_${k}_autopilot PROPERTIES TIMEOUT 300 ENVIRONMENT "SDL_AUDIODRIVER=dummy")
  endforeach()
endforeach()
# Missions 2 and 3 play the same ten set-ups at night and in the storm.
foreach(m 2 3)
  foreach(n 1 2 3 4 5 6 7 8 9 10)
    foreach(k 1 2 3 4 5 6)
      add_test(NAME mission_${m}_level_${n}_car_${k}_autopilot
               COMMAND ${CMAKE_SOURCE_DIR}/tests/run_level.sh $<TARGET_FILE:aerolane> ${n} ${k} ${m})
      set_tests_properties(mission_${m}_level_${n}_car_${k}_autopilot PROPERTIES TIMEOUT 300 ENVIRONMENT "SDL_AUDIODRIVER=dummy")
    endforeach()
  endforeach()
endforeach()
