# Where an installation puts each part, relative to its prefix, and the same
# layout in the build tree: bin/ beside share/<package>/, so that the commands
# find their data from their own location in both, never from a path compiled in.
include(GNUInstallDirs)

set(EV_PACKAGE_NAME reducecppevexport)
# The data root: the bundled module tree and detector geometry below
# src/utilities/event-viewer/ (so that it serves as VANT_ROOT_DIR), ev-view's page below viewer/.
set(EV_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/${EV_PACKAGE_NAME})
# The package's private folder: the stand-ins for the framework library and ROOT,
# and their Python modules below python/, off every search path of the system.
set(EV_INSTALL_PRIVATEDIR ${CMAKE_INSTALL_LIBDIR}/${EV_PACKAGE_NAME})
set(EV_INSTALL_PRIVATE_PYTHONDIR ${EV_INSTALL_PRIVATEDIR}/python)

# The interpreter's own folder for extension modules, relative to its prefix
# (lib/python3/dist-packages on Debian).
set(sitearch_query [=[
import sysconfig
names = sysconfig.get_scheme_names()
scheme = "deb_system" if "deb_system" in names else sysconfig.get_default_scheme()
print(sysconfig.get_path("platlib", scheme, vars={"platbase": ".", "base": "."}))
]=])
execute_process(
  COMMAND ${Python3_EXECUTABLE} -c "${sitearch_query}"
  OUTPUT_VARIABLE python_sitearch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
cmake_path(NORMAL_PATH python_sitearch)
set(EV_INSTALL_PYTHONDIR ${python_sitearch} CACHE STRING "Folder of the Python module, relative to the prefix")

# The data root as seen from the commands' folder, the one path they are built with.
file(RELATIVE_PATH EV_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/${EV_PACKAGE_NAME})
set(EV_BUILD_DATA_DIR ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${EV_DATA_FROM_BIN})
cmake_path(NORMAL_PATH EV_BUILD_DATA_DIR)
cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${EV_BUILD_DATA_DIR} NORMALIZE data_in_build)
if(NOT data_in_build)
  message(FATAL_ERROR "With CMAKE_INSTALL_BINDIR=${CMAKE_INSTALL_BINDIR} and "
                      "CMAKE_INSTALL_DATADIR=${CMAKE_INSTALL_DATADIR} the data would lie outside the "
                      "build tree (${EV_BUILD_DATA_DIR}); choose folders one level below the prefix")
endif()

# ev_install_rpath(TARGET FOLDER): an installed TARGET in FOLDER (relative to
# the prefix) finds the private libraries relative to itself.
function(ev_install_rpath target folder)
  file(RELATIVE_PATH to_private ${CMAKE_INSTALL_PREFIX}/${folder} ${CMAKE_INSTALL_PREFIX}/${EV_INSTALL_PRIVATEDIR})
  string(REGEX REPLACE "/$" "" to_private "${to_private}")
  if(to_private STREQUAL "")
    set(rpath "$ORIGIN")
  else()
    set(rpath "$ORIGIN/${to_private}")
  endif()
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath}")
endfunction()
