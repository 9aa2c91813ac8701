# Recordings of level attempts play back to the bit (tests/run_replay.sh): every level driven
# by the autopilot (each with another car), a player's keys and taps in a level and on the
# way there from the menu, a race against a ghost, the files the end panels' SAVE REPLAY
# writes, the same in a window (its frame times are the clock's), and files that must be
# refused.
foreach(n 1 2 3 4 5 6 7 8 9 10)
  math(EXPR car "(${n} - 1) % 6 + 1")
  add_test(NAME replay_level_${n} COMMAND ${CMAKE_SOURCE_DIR}/tests/run_replay.sh $<TARGET_FILE:aerolane> level ${n} ${car})
  set_tests_properties(replay_level_${n} PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" TIMEOUT 300)
endforeach()
foreach(s player_level1 from_menu ghost_race)
  add_test(NAME replay_${s} COMMAND ${CMAKE_SOURCE_DIR}/tests/run_replay.sh $<TARGET_FILE:aerolane> script
                                     ${CMAKE_SOURCE_DIR}/tests/replay/${s}.txt)
  set_tests_properties(replay_${s} PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" TIMEOUT 300)
endforeach()
foreach(s save_replay_won save_replay_lost)
  add_test(NAME replay_${s} COMMAND ${CMAKE_SOURCE_DIR}/tests/run_replay.sh $<TARGET_FILE:aerolane> saved
                                     ${CMAKE_SOURCE_DIR}/tests/replay/${s}.txt)
  set_tests_properties(replay_${s} PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" TIMEOUT 300)
endforeach()
add_test(NAME replay_window COMMAND ${CMAKE_SOURCE_DIR}/tests/run_replay.sh $<TARGET_FILE:aerolane> window
                                    ${CMAKE_SOURCE_DIR}/tests/replay/player_level1.txt)
set_tests_properties(replay_window PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" TIMEOUT 300 LABELS gl)
add_test(NAME replay_refusals COMMAND ${CMAKE_SOURCE_DIR}/tests/run_replay.sh $<TARGET_FILE:aerolane> refusals)
set_tests_properties(replay_refusals PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" TIMEOUT 120)
