# The texts of every scene file, measured with the real fonts, stay inside their boxes.
aerolane_test(game/layout LIBS aerolane_game engine_platform_sdl)
