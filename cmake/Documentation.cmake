# What a user with only an installation needs to start: the sample spills in the
# data root (beside the bundled geometry, where the examples find them), the sample
# generator as the command ev-sample, and the README, docs/ and runnable examples
# in the documentation folder. The build tree's data root gets the sample too, so
# that the same texts work there.
set(EV_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${EV_PACKAGE_NAME})

set(sample_source ${PROJECT_SOURCE_DIR}/data/sample/spills.jsonl)
set(sample_staged ${EV_BUILD_DATA_DIR}/sample/spills.jsonl)
set(generator_staged ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/ev-sample)
add_custom_command(OUTPUT ${sample_staged}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${sample_source} ${sample_staged}
  DEPENDS ${sample_source})
add_custom_command(OUTPUT ${generator_staged}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/tools/sample-generator/generate_sample.py
          ${generator_staged}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/sample-generator/generate_sample.py)
add_custom_target(ev-sample ALL DEPENDS ${sample_staged} ${generator_staged})
install(FILES ${sample_source} DESTINATION ${EV_INSTALL_DATADIR}/sample)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/tools/sample-generator/generate_sample.py
        DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ev-sample)
ev_man_page(ev-sample ev-sample "write sample spills, one JSON document a line")

# The format of a spill line, for a physicist writing spill files of their own; the command
# names its copy in the data root when a line does not fit.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/data/schema/spill.schema.json
        DESTINATION ${EV_DOC_DIR})
# The README's pictures and links point into docs/: the same folder beside it.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${EV_DOC_DIR}/docs)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/examples/export-sample.sh ${PROJECT_SOURCE_DIR}/examples/export_spills.py
        DESTINATION ${EV_DOC_DIR}/examples)
