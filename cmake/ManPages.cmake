# ev_man_page(COMMAND TARGET SUMMARY): the manual page of a command, made from
# its own --help (cmake/help-to-man.py, so it never drifts from it) and the
# hand-written sections of packaging/man/COMMAND.sections (FILES, SEE ALSO, ...),
# gzip-compressed and installed into man1.
find_program(EV_GZIP gzip REQUIRED)
set(EV_MAN_DIR ${CMAKE_BINARY_DIR}/man)
# Dated by SOURCE_DATE_EPOCH when set, as the change log is (a reproducible build).
string(TIMESTAMP EV_MAN_DATE "%Y-%m-%d" UTC)

function(ev_man_page command target summary)
  set(page ${EV_MAN_DIR}/${command}.1)
  set(sections ${PROJECT_SOURCE_DIR}/packaging/man/${command}.sections)
  add_custom_command(OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${EV_MAN_DIR}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/help-to-man.py
            --command ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${command} --name ${command} "--summary=${summary}"
            --version ${PROJECT_VERSION} --date ${EV_MAN_DATE} --sections ${sections} --output ${page}
    # -n: no name or time stamp in the header, so the same page gives the same bytes.
    COMMAND ${EV_GZIP} -9nkf ${page}
    DEPENDS ${target} ${sections} ${PROJECT_SOURCE_DIR}/cmake/help-to-man.py
    COMMENT "Manual page of ${command}"
    VERBATIM)
  add_custom_target(${command}_man ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
