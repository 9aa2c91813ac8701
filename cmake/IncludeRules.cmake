# The include rules (tools/include_cycles.py): no cycle between source files or folders, and
# every include that crosses folders reaches a folder the including one depends on, as
# engine/CMakeLists.txt and game/CMakeLists.txt declare them. Part of the build: an
# undeclared include fails it, as a library missing from a module's DEPS would.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB_RECURSE include_rule_sources CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/engine/*.h ${CMAKE_SOURCE_DIR}/engine/*.cpp
     ${CMAKE_SOURCE_DIR}/game/*.h ${CMAKE_SOURCE_DIR}/game/*.cpp)
set(include_rules_stamp ${CMAKE_BINARY_DIR}/include_rules.stamp)
add_custom_command(OUTPUT ${include_rules_stamp}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/include_cycles.py --root ${CMAKE_SOURCE_DIR} --quiet
  COMMAND ${CMAKE_COMMAND} -E touch ${include_rules_stamp}
  DEPENDS ${include_rule_sources} ${CMAKE_SOURCE_DIR}/tools/include_cycles.py
          ${CMAKE_SOURCE_DIR}/engine/CMakeLists.txt ${CMAKE_SOURCE_DIR}/game/CMakeLists.txt
  COMMENT "Checking the include rules"
  VERBATIM)
add_custom_target(include_rules ALL DEPENDS ${include_rules_stamp})
