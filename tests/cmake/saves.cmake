# A save record that does not fit the game still plays (see run_odd_save.sh).
add_test(NAME odd_save_record_plays COMMAND ${CMAKE_SOURCE_DIR}/tests/run_odd_save.sh $<TARGET_FILE:aerolane>)
set_tests_properties(odd_save_record_plays PROPERTIES TIMEOUT 300 ENVIRONMENT "SDL_AUDIODRIVER=dummy")
