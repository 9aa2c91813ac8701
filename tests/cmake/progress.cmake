# Progress that must survive a restart of the program (two runs on one data directory).
add_test(NAME progress_records_after_restart
         COMMAND ${CMAKE_SOURCE_DIR}/tests/progress/records_after_restart.sh $<TARGET_FILE:aerolane>)
set_tests_properties(progress_records_after_restart PROPERTIES TIMEOUT 300 ENVIRONMENT "SDL_AUDIODRIVER=dummy")
