aerolane_bench(anim SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/anim_bench.cpp LIBS engine_anim)
