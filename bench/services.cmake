aerolane_bench(services SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/services_bench.cpp LIBS engine_ads engine_analytics)
