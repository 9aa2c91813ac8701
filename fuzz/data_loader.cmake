# The level, scene and prefab loaders under the fuzzer (see data_loader.cpp). Like the save
# record target: the libFuzzer program in build-fuzz/, a replay program and a short smoke
# test over the seed corpus everywhere else.
if(TARGET aerolane_game)
  if(AEROLANE_LIBFUZZER)
    add_executable(fuzz_data_loader ${CMAKE_CURRENT_SOURCE_DIR}/data_loader.cpp)
    target_compile_options(fuzz_data_loader PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
    target_link_options(fuzz_data_loader PRIVATE -fsanitize=fuzzer,address,undefined)
    set(data_loader_target fuzz_data_loader)
  else()
    add_executable(fuzz_data_loader_replay ${CMAKE_CURRENT_SOURCE_DIR}/data_loader.cpp
                                           ${CMAKE_CURRENT_SOURCE_DIR}/selector_save_replay.cpp)
    set(data_loader_target fuzz_data_loader_replay)
    add_test(NAME fuzz_data_loader_smoke
             COMMAND fuzz_data_loader_replay ${CMAKE_CURRENT_SOURCE_DIR}/corpus/data_loader)
    set_tests_properties(fuzz_data_loader_smoke PROPERTIES TIMEOUT 60)
  endif()
  target_compile_definitions(${data_loader_target} PRIVATE AEROLANE_ASSETS_DIR="${CMAKE_SOURCE_DIR}/assets"
                                                            AEROLANE_GENERATED_DIR="${CMAKE_BINARY_DIR}/assets")
  target_link_libraries(${data_loader_target} PRIVATE aerolane_game)
  add_dependencies(${data_loader_target} game_prefabs)
endif()
