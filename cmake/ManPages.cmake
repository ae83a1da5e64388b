# ev_man_page(COMMAND TARGET SUMMARY): the manual page of a command, made from
# its own --help and --version by help2man (so it never drifts from them),
# gzip-compressed and installed into man1.
find_program(EV_HELP2MAN help2man REQUIRED)
find_program(EV_GZIP gzip REQUIRED)
set(EV_MAN_DIR ${CMAKE_BINARY_DIR}/man)

function(ev_man_page command target summary)
  set(page ${EV_MAN_DIR}/${command}.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${EV_MAN_DIR}
    COMMAND ${EV_HELP2MAN} --no-info --no-discard-stderr "--name=${summary}" "--output=${page}"
            ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${command}
    # -n: no name or time stamp in the header, so the same page gives the same bytes.
    COMMAND ${EV_GZIP} -9nf ${page}
    DEPENDS ${target}
    COMMENT "Manual page of ${command}"
    VERBATIM)
  add_custom_target(${command}_man ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
