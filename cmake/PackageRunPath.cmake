# Run by CPack once the package's files are staged (CPACK_PRE_BUILD_SCRIPTS; the
# CPACK_EV_* folders come from Package.cmake): the package's ev-export finds its
# private libraries by their absolute folder. The
# $ORIGIN-relative run path an installation keeps (so that a prefix can move) is
# read by the loader from /proc/self/exe, which a chroot or container may not
# mount; the package's folder never moves. The libraries and the Python modules
# keep $ORIGIN: the loader knows their folder from the path it loaded them by.
set(staged ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(command ${staged}/${CPACK_EV_BINDIR}/ev-export)
if(NOT EXISTS ${command})
  message(FATAL_ERROR "the package has no ${CPACK_EV_BINDIR}/ev-export to set the run path of (looked in ${staged})")
endif()
file(RPATH_SET FILE ${command} NEW_RPATH ${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_EV_PRIVATEDIR})
