aerolane_bench(store SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/store_bench.cpp LIBS engine_store)
