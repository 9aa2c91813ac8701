# The repository's own tools, run on small trees of their own.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME tools_include_cycles COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/tools/include_cycles_test.py)
