# Environment every test runs with: the project's Python modules importable and,
# in a sanitizer build, the sanitizer runtime loaded ahead of an uninstrumented python.
set(EV_TEST_ENV "PYTHONPATH=${EV_PYTHON_DIR}" "EV_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "EV_BUILD_DIR=${CMAKE_BINARY_DIR}")
set(EV_PYTHON_TEST_ENV ${EV_TEST_ENV})
if(EV_SANITIZE)
  # With the interpreter's own allocator off (in python and in the C++ tests that
  # embed it), every Python object lies in memory LeakSanitizer scans, so leaks
  # of the extensions show and the interpreter's reachable memory does not.
  set(sanitizer_options "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/sanitizers/lsan.supp"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1" "PYTHONMALLOC=malloc")
  list(APPEND EV_TEST_ENV ${sanitizer_options})
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so OUTPUT_VARIABLE asan_lib OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so OUTPUT_VARIABLE ubsan_lib OUTPUT_STRIP_TRAILING_WHITESPACE)
  list(APPEND EV_PYTHON_TEST_ENV ${sanitizer_options} "LD_PRELOAD=${asan_lib} ${ubsan_lib}")
endif()

# ev_gtest(NAME SOURCES... LINK targets...)
# A GoogleTest executable, run by CTest as one test in its own build folder.
function(ev_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Test headers are spelled from the top of the tree ("tests/support/...").
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${EV_TEST_ENV}")
endfunction()

# ev_python_test(NAME SCRIPT)
# A unittest script run by the interpreter the build found.
function(ev_python_test name script)
  add_test(NAME ${name}
    COMMAND ${Python3_EXECUTABLE} -m unittest -v ${script}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set(env ${EV_PYTHON_TEST_ENV})
  list(TRANSFORM env REPLACE "^PYTHONPATH=.*" "PYTHONPATH=${EV_PYTHON_DIR}:${CMAKE_CURRENT_SOURCE_DIR}")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
endfunction()
