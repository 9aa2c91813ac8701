aerolane_bench(fx SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fx_bench.cpp LIBS engine_fx)
