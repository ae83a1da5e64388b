# `make package`: a Debian package of the installation, written into the build
# folder. Its dependencies are read from the binaries (dpkg-shlibdeps) and added
# for what the binaries do not show: the interpreter the module is built for,
# and Node.js for ev-view.
set(EV_PACKAGE_MAINTAINER "ReduceCppEVExport developers <ev-export@example.org>"
    CACHE STRING "Maintainer named in the Debian package")

# The package's own revision of the upstream version, as Debian numbers it.
set(EV_PACKAGE_RELEASE 1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${EV_DOC_DIR})
# The package's change log, dated by SOURCE_DATE_EPOCH when set (a reproducible build).
string(TIMESTAMP EV_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.Debian.in ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
  COMMAND ${EV_GZIP} -9nkf ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz DESTINATION ${EV_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${EV_PACKAGE_NAME})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "event-display export of reconstructed DROV events as HepRep files")
# The synopsis is the summary; each line below becomes a line of the long description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Writes the reconstructed events of the DROV experiment's spills as HepRep
XML files, one file per event: the time-of-flight space points, the tracker
clusters, space points and track points, and the straight and helical
tracks, after the detector geometry.

ev-export runs the export from files of spills (JSON Lines), in parallel and
in shards for batch farms, also as gzip copies, zip archives and Phoenix
event data; ev-view shows the files in a web browser. The Python module
_ReduceCppEVExport is the reducer for the VANT framework's Python layer.")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${EV_PACKAGE_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${EV_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The stand-in libraries are the package's own, in its private folder; dpkg-shlibdeps
# looks for it below the package's root, so it is named as the package installs it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CPACK_PACKAGING_INSTALL_PREFIX}/${EV_INSTALL_PRIVATEDIR})
set(python_version ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR})
math(EXPR python_next_minor "${Python3_VERSION_MINOR} + 1")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "python3 (>= ${python_version}), python3 (<< ${Python3_VERSION_MAJOR}.${python_next_minor})")
if(EV_VIEWER)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", nodejs (>= 18)")
  # ev-view --open starts a browser when there is one; it works without.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "chromium | www-browser")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# ev-export's run path made absolute in the package (cmake/PackageRunPath.cmake says why).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageRunPath.cmake)
set(CPACK_EV_BINDIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_EV_PRIVATEDIR ${EV_INSTALL_PRIVATEDIR})
include(CPack)
