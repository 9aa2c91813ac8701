# The save record reader under the fuzzer. tools/fuzz.sh configures build-fuzz/ with
# clang-14 and AEROLANE_LIBFUZZER=ON to get the libFuzzer program; every other build gets
# the replay program and a smoke test over the seed corpus.
set(selector_save_sources ${CMAKE_CURRENT_SOURCE_DIR}/selector_save.cpp ${CMAKE_SOURCE_DIR}/game/core/SelectorSave.cpp)
if(AEROLANE_LIBFUZZER)
  add_executable(fuzz_selector_save ${selector_save_sources})
  target_compile_options(fuzz_selector_save PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(fuzz_selector_save PRIVATE -fsanitize=fuzzer,address,undefined)
  set(selector_save_target fuzz_selector_save)
else()
  add_executable(fuzz_selector_save_replay ${selector_save_sources} ${CMAKE_CURRENT_SOURCE_DIR}/selector_save_replay.cpp)
  set(selector_save_target fuzz_selector_save_replay)
  add_test(NAME fuzz_selector_save_smoke
           COMMAND fuzz_selector_save_replay ${CMAKE_CURRENT_SOURCE_DIR}/corpus/selector_save)
  set_tests_properties(fuzz_selector_save_smoke PROPERTIES TIMEOUT 60)
endif()
target_include_directories(${selector_save_target} PRIVATE ${CMAKE_SOURCE_DIR}/game)
target_link_libraries(${selector_save_target} PRIVATE pugixml::pugixml nlohmann_json::nlohmann_json)
