# Sound player bookkeeping and the sound and sprite generators.
aerolane_bench(media_audio SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media/audio_bench.cpp LIBS engine_audio)
aerolane_bench(media_generators SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media/generators_bench.cpp
               LIBS synth_core spritegen_core)
