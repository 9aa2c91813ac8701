# Rendering benchmarks. bench_render_frame opens a 1280x720 window: run it under xvfb-run (or
# with SDL_VIDEODRIVER=offscreen); it prints frames per second of a level-sized scene.
aerolane_bench(render_frame SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_frame.cpp LIBS engine_platform_sdl)
