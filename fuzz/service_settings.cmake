# The services' settings files (links.json, ads_settings.json) under the fuzzer (see
# service_settings.cpp): the libFuzzer program in build-fuzz/, a replay program and a short
# smoke test over the seed corpus everywhere else.
if(TARGET aerolane_game)
  if(AEROLANE_LIBFUZZER)
    add_executable(fuzz_service_settings ${CMAKE_CURRENT_SOURCE_DIR}/service_settings.cpp)
    target_compile_options(fuzz_service_settings PRIVATE -fsanitize=fuzzer,address,undefined
                                                         -fno-sanitize-recover=undefined)
    target_link_options(fuzz_service_settings PRIVATE -fsanitize=fuzzer,address,undefined)
    set(service_settings_target fuzz_service_settings)
  else()
    add_executable(fuzz_service_settings_replay ${CMAKE_CURRENT_SOURCE_DIR}/service_settings.cpp
                                                ${CMAKE_CURRENT_SOURCE_DIR}/selector_save_replay.cpp)
    set(service_settings_target fuzz_service_settings_replay)
    add_test(NAME fuzz_service_settings_smoke
             COMMAND fuzz_service_settings_replay ${CMAKE_CURRENT_SOURCE_DIR}/corpus/service_settings)
    set_tests_properties(fuzz_service_settings_smoke PROPERTIES TIMEOUT 60)
  endif()
  target_compile_definitions(${service_settings_target} PRIVATE AEROLANE_ASSETS_DIR="${CMAKE_SOURCE_DIR}/assets")
  target_link_libraries(${service_settings_target} PRIVATE aerolane_game)
endif()
