# The test scenes (tests/scenes/: developer fixtures no player reaches, not in the build
# list) go beside the generated assets of the build, build/assets/scenes/, where the scene
# loader finds them after the game's own (`--scene PhysicsDemo`, a script's `load`). The
# card chooser's scene is written from the car table.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(test_scene_dir ${CMAKE_BINARY_DIR}/assets/scenes)
file(GLOB test_scene_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/scenes/*.json)
set(test_scene_outputs ${test_scene_dir}/CarCardsTest.json)
foreach(f ${test_scene_files})
  get_filename_component(name ${f} NAME)
  add_custom_command(OUTPUT ${test_scene_dir}/${name}
                     COMMAND ${CMAKE_COMMAND} -E copy ${f} ${test_scene_dir}/${name}
                     DEPENDS ${f} VERBATIM)
  list(APPEND test_scene_outputs ${test_scene_dir}/${name})
endforeach()
add_custom_command(OUTPUT ${test_scene_dir}/CarCardsTest.json
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/scenes/car_cards_scene.py ${CMAKE_SOURCE_DIR}/assets ${test_scene_dir}
  DEPENDS ${CMAKE_SOURCE_DIR}/tests/scenes/car_cards_scene.py ${CMAKE_SOURCE_DIR}/assets/data/cars.json
  COMMENT "Writing the test scenes into assets/scenes"
  VERBATIM)
add_custom_target(test_scenes ALL DEPENDS ${test_scene_outputs})
