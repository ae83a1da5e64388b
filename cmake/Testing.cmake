include(GoogleTest)

# ev_gtest(NAME SOURCES... LINK targets...)
# A GoogleTest executable whose cases CTest lists one by one. Tests run in
# their own build folder with the project's Python modules importable.
function(ev_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "PYTHONPATH=${EV_PYTHON_DIR};EV_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60)
endfunction()

# ev_python_test(NAME SCRIPT)
# A unittest script run by the interpreter the build found.
function(ev_python_test name script)
  add_test(NAME ${name}
    COMMAND ${Python3_EXECUTABLE} -m unittest -v ${script}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "PYTHONPATH=${EV_PYTHON_DIR}:${CMAKE_CURRENT_SOURCE_DIR};EV_SOURCE_DIR=${PROJECT_SOURCE_DIR};EV_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()
