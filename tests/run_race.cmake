# Runs RACE on ARG in DIR with no console input and compares its standard
# output with GOLDEN and its exit status with STATUS.
execute_process(COMMAND ${RACE} ${ARG}
                WORKING_DIRECTORY ${DIR}
                INPUT_FILE /dev/null
                OUTPUT_VARIABLE out
                ERROR_VARIABLE err
                RESULT_VARIABLE status)
if(UPDATE)
  file(WRITE ${GOLDEN} "${out}")
  return()
endif()
if(NOT status EQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}; standard error:\n${err}")
endif()
file(READ ${GOLDEN} expected)
if(NOT out STREQUAL expected)
  file(WRITE ${GOLDEN}.actual "${out}")
  message(FATAL_ERROR "output differs from ${GOLDEN}; see ${GOLDEN}.actual")
endif()
