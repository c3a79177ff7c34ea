# Builds one target of the build folder BUILD and passes only when that build fails and its output
# names every symbol of NAMES (a list): a missing definition is then said at link time, by name.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${TARGET}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
list(JOIN NAMES ", " names)
if(rc EQUAL 0)
  message(FATAL_ERROR "${TARGET} was built, though it defines none of: ${names}")
endif()
foreach(n ${NAMES})
  string(FIND "${out}" "${n}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the failed build of ${TARGET} does not name ${n}:\n${out}")
  endif()
endforeach()
message(STATUS "${TARGET} does not link, and the linker names ${names}")
