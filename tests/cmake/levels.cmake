# Every level of the catalogue (assets/data/levels.json) is played by the autopilot from its
# intro to its end with every car, in every mission; each run must win. The runs are
# headless and independent, so ctest runs them in parallel. A change to the catalogue
# configures the build again, so a level added there is played here.
include(${CMAKE_SOURCE_DIR}/cmake/LevelCatalogue.cmake)
set(level_catalogue ${CMAKE_SOURCE_DIR}/assets/data/levels.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${level_catalogue})
aerolane_level_catalogue(${level_catalogue} catalogue_levels catalogue_missions)
foreach(n RANGE 1 ${catalogue_levels})
  foreach(k 1 2 3 4 5 6)  # cars are numbered 1-6, as in --car
    add_test(NAME level_${n}_car_${k}_autopilot
             COMMAND ${CMAKE_SOURCE_DIR}/tests/run_level.sh $<TARGET_FILE:aerolane> ${n} ${k})
    set_tests_properties(level_${n}_car_${k}_autopilot PROPERTIES TIMEOUT 300 ENVIRONMENT "SDL_AUDIODRIVER=dummy")
  endforeach()
endforeach()
# The other missions play the same set-ups at night and in the storm.
if(catalogue_missions GREATER 1)
  foreach(m RANGE 2 ${catalogue_missions})
    foreach(n RANGE 1 ${catalogue_levels})
      foreach(k 1 2 3 4 5 6)
        add_test(NAME mission_${m}_level_${n}_car_${k}_autopilot
                 COMMAND ${CMAKE_SOURCE_DIR}/tests/run_level.sh $<TARGET_FILE:aerolane> ${n} ${k} ${m})
        set_tests_properties(mission_${m}_level_${n}_car_${k}_autopilot PROPERTIES TIMEOUT 300 ENVIRONMENT "SDL_AUDIODRIVER=dummy")
      endforeach()
    endforeach()
  endforeach()
endif()
# A level added as README "Making a level" says is picked up by all of the above and the map.
add_test(NAME levels_new_level COMMAND ${CMAKE_SOURCE_DIR}/tests/levels/new_level.sh $<TARGET_FILE:aerolane> ${CMAKE_SOURCE_DIR})
set_tests_properties(levels_new_level PROPERTIES TIMEOUT 300)
