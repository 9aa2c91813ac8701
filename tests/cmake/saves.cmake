# A save record that does not fit the game still plays (see run_odd_save.sh).
add_test(NAME odd_save_record_plays COMMAND ${CMAKE_SOURCE_DIR}/tests/run_odd_save.sh $<TARGET_FILE:aerolane>)
set_tests_properties(odd_save_record_plays PROPERTIES TIMEOUT 300 ENVIRONMENT "SDL_AUDIODRIVER=dummy")
# A run that cannot save says why once (see run_save_told_once.sh; needs root, else skipped).
add_test(NAME save_problem_told_once COMMAND ${CMAKE_SOURCE_DIR}/tests/run_save_told_once.sh $<TARGET_FILE:aerolane>)
set_tests_properties(save_problem_told_once PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77 ENVIRONMENT "SDL_AUDIODRIVER=dummy")
