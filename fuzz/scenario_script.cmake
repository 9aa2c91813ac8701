# QA scenario scripts under the fuzzer (see scenario_script.cpp): the libFuzzer program in
# build-fuzz/, a replay program and a short smoke test over the seed corpus everywhere else.
if(AEROLANE_LIBFUZZER)
  add_executable(fuzz_scenario_script ${CMAKE_CURRENT_SOURCE_DIR}/scenario_script.cpp)
  target_compile_options(fuzz_scenario_script PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(fuzz_scenario_script PRIVATE -fsanitize=fuzzer,address,undefined)
  set(scenario_script_target fuzz_scenario_script)
else()
  add_executable(fuzz_scenario_script_replay ${CMAKE_CURRENT_SOURCE_DIR}/scenario_script.cpp
                                             ${CMAKE_CURRENT_SOURCE_DIR}/selector_save_replay.cpp)
  set(scenario_script_target fuzz_scenario_script_replay)
  add_test(NAME fuzz_scenario_script_smoke
           COMMAND fuzz_scenario_script_replay ${CMAKE_CURRENT_SOURCE_DIR}/corpus/scenario_script)
  set_tests_properties(fuzz_scenario_script_smoke PROPERTIES TIMEOUT 60)
endif()
target_link_libraries(${scenario_script_target} PRIVATE engine_qa)
