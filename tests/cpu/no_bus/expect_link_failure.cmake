# Builds one target of the build folder BUILD and passes only when that build fails, its output
# matches SAYS (a regular expression: what the linker says is wrong) and names every symbol of NAMES
# (a list): a missing or doubled definition is then said at link time, by name.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${TARGET}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
list(JOIN NAMES ", " names)
if(rc EQUAL 0)
  message(FATAL_ERROR "${TARGET} was built, though its link should have failed on: ${names}")
endif()
if(NOT out MATCHES "${SAYS}")
  message(FATAL_ERROR "the failed build of ${TARGET} does not say '${SAYS}':\n${out}")
endif()
foreach(n ${NAMES})
  string(FIND "${out}" "${n}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the failed build of ${TARGET} does not name ${n}:\n${out}")
  endif()
endforeach()
message(STATUS "${TARGET} does not link, and the linker names ${names}")
