# The physics demo scene: a headless drive over the sample track (speed and position once
# a second, the trigger volumes it enters), and a QA script that drives it.
add_test(NAME physics_demo_headless
         COMMAND ${CMAKE_COMMAND} -E env AEROLANE_DATA_DIR=${CMAKE_CURRENT_BINARY_DIR}/physics-demo-data
                 $<TARGET_FILE:aerolane> --headless --scene PhysicsDemo --seconds 16)
set_tests_properties(physics_demo_headless PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" TIMEOUT 120
                     PASS_REGULAR_EXPRESSION "entered Finish")
add_test(NAME physics_demo_scenario
         COMMAND ${CMAKE_SOURCE_DIR}/tests/run_scenario.sh $<TARGET_FILE:aerolane>
                 ${CMAKE_SOURCE_DIR}/tests/engine/vehicle/physics_demo.txt)
set_tests_properties(physics_demo_scenario PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" TIMEOUT 120)
