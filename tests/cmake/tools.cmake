# The repository's own tools, run on small trees of their own.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME tools_include_cycles COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/tools/include_cycles_test.py)
# The source tree itself: no include cycles between files or folders, and every include that
# crosses folders reaches one its folder depends on (as ./check runs it).
add_test(NAME include_rules COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/include_cycles.py --root ${CMAKE_SOURCE_DIR})
add_test(NAME tools_garage_prefabs COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/tools/garage_prefabs_test.py)
