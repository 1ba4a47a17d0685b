# Makes the example's times again and compares them with the file in examples/.
execute_process(COMMAND ${MAKER} ${RACE} OUTPUT_VARIABLE made RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "fit_example failed: ${status}")
endif()
file(READ ${TIMES} kept)
if(NOT made STREQUAL kept)
  message(FATAL_ERROR "${TIMES} is not what fit_example makes of ${RACE}; make it again with "
                      "fit_example ${RACE} > ${TIMES}")
endif()
