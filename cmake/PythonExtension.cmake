# ev_python_extension(NAME SOURCES... [LINK targets...] DESTINATION folder)
# Builds a Python extension module into the shared python folder, and installs
# it into DESTINATION (relative to the prefix), where it finds the private
# libraries relative to itself.
function(ev_python_extension name)
  cmake_parse_arguments(ARG "" "DESTINATION" "SOURCES;LINK" ${ARGN})
  Python3_add_library(${name} MODULE WITH_SOABI ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${EV_PYTHON_DIR}
    BUILD_RPATH ${CMAKE_BINARY_DIR}/lib)
  ev_install_rpath(${name} ${ARG_DESTINATION})
  install(TARGETS ${name} LIBRARY DESTINATION ${ARG_DESTINATION})
endfunction()
