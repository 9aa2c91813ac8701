# Every tests/scenarios/*.txt is a QA script run headless against a fresh data directory.
file(GLOB scenario_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/scenarios/*.txt)
foreach(f ${scenario_files})
  get_filename_component(n ${f} NAME_WE)
  add_test(NAME scenario_${n} COMMAND ${CMAKE_SOURCE_DIR}/tests/run_scenario.sh $<TARGET_FILE:aerolane> ${f})
  set_tests_properties(scenario_${n} PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" TIMEOUT 300)
endforeach()
