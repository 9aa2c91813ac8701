aerolane_bench(physics SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/physics_step.cpp LIBS engine_vehicle)
