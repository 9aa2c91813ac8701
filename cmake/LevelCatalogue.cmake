# The level catalogue (assets/data/levels.json, see game/core/LevelCatalogue.h) for the build
# and the scripts: how many levels and missions the game has.
#
#   include(cmake/LevelCatalogue.cmake)
#   aerolane_level_catalogue(${CMAKE_SOURCE_DIR}/assets/data/levels.json LEVELS MISSIONS)
#
#   cmake -DCATALOGUE=assets/data/levels.json -P cmake/LevelCatalogue.cmake
#       prints "LEVELS MISSIONS" (tools/soak.sh reads it)
function(aerolane_level_catalogue file levels_var missions_var)
  file(READ ${file} text)
  string(JSON levels ERROR_VARIABLE error LENGTH "${text}" levels)
  if(error)
    message(FATAL_ERROR "${file}: \"levels\": ${error}")
  endif()
  string(JSON missions ERROR_VARIABLE error GET "${text}" missions)
  if(error)
    message(FATAL_ERROR "${file}: \"missions\": ${error}")
  endif()
  if(levels LESS 1 OR NOT missions MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "${file}: expected at least one level and a whole number of missions")
  endif()
  set(${levels_var} ${levels} PARENT_SCOPE)
  set(${missions_var} ${missions} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT CATALOGUE)
    message(FATAL_ERROR "usage: cmake -DCATALOGUE=assets/data/levels.json -P cmake/LevelCatalogue.cmake")
  endif()
  aerolane_level_catalogue(${CATALOGUE} levels missions)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${levels} ${missions}")
endif()
