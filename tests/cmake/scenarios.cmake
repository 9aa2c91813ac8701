# Every tests/scenarios/*.txt is a QA script run headless against a fresh data directory.
file(GLOB scenario_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/scenarios/*.txt)
foreach(f ${scenario_files})
  get_filename_component(n ${f} NAME_WE)
  add_test(NAME scenario_${n} COMMAND ${CMAKE_SOURCE_DIR}/tests/run_scenario.sh $<TARGET_FILE:aerolane> ${f})
  set(env "SDL_AUDIODRIVER=dummy")
  # Scripts named *_nofill run against an ad network that fills no request.
  if(n MATCHES "_nofill$")
    list(APPEND env "AEROLANE_ADS_FILL_RATE=0")
  endif()
  set_tests_properties(scenario_${n} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endforeach()
