# Tests of the build-time generators of sounds and sprites. They also read what the
# generators wrote into the build's assets/, so building a test runs its generator first.
add_executable(test_tools_synth ${CMAKE_SOURCE_DIR}/tools/synth/synth_test.cpp)
target_link_libraries(test_tools_synth PRIVATE synth_core nlohmann_json::nlohmann_json GTest::gtest_main)
target_compile_definitions(test_tools_synth PRIVATE AEROLANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(test_tools_synth game_audio)
gtest_discover_tests(test_tools_synth DISCOVERY_TIMEOUT 60)

add_executable(test_tools_spritegen ${CMAKE_SOURCE_DIR}/tools/spritegen/spritegen_test.cpp)
target_link_libraries(test_tools_spritegen PRIVATE spritegen_core PkgConfig::STB nlohmann_json::nlohmann_json GTest::gtest_main)
target_compile_definitions(test_tools_spritegen PRIVATE AEROLANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(test_tools_spritegen game_sprites)
gtest_discover_tests(test_tools_spritegen DISCOVERY_TIMEOUT 60)
