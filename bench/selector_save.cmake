aerolane_bench(selector_save SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/selector_save_bench.cpp LIBS aerolane_game)
target_compile_definitions(bench_selector_save PRIVATE AEROLANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
