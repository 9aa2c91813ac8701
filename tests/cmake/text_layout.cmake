# The texts of every scene file, measured with the real fonts, stay inside their boxes; every
# screen, reached as a player reaches it, lays out at every window shape.
aerolane_test(game/layout LIBS aerolane_game engine_platform_sdl)
# The scenes (the test scenes too) load the generated sounds and garage prefabs; the checks
# read the generated sprites.
add_dependencies(test_game_layout game_audio game_sprites game_prefabs test_scenes)
