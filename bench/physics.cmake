aerolane_bench(physics SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/physics_step.cpp LIBS engine_vehicle)
target_compile_definitions(bench_physics PRIVATE AEROLANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
