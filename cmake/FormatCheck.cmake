# Fails when any C or C++ source of the project differs from what clang-format makes of it.
file(GLOB_RECURSE files
     ${SRC}/board/*.[ch] ${SRC}/board/*.cpp ${SRC}/board/*.hpp
     ${SRC}/files/*.[ch] ${SRC}/files/*.cpp ${SRC}/files/*.hpp
     ${SRC}/text/*.[ch] ${SRC}/text/*.cpp ${SRC}/text/*.hpp
     ${SRC}/cpu/*.[ch] ${SRC}/cpu/*.cpp ${SRC}/cpu/*.hpp
     ${SRC}/sound/*.[ch] ${SRC}/sound/*.cpp ${SRC}/sound/*.hpp
     ${SRC}/video/*.[ch] ${SRC}/video/*.cpp ${SRC}/video/*.hpp
     ${SRC}/frontend/*.[ch] ${SRC}/frontend/*.cpp ${SRC}/frontend/*.hpp
     ${SRC}/native/*.[ch] ${SRC}/native/*.cpp ${SRC}/native/*.hpp
     ${SRC}/recompiled/*.[ch] ${SRC}/recompiled/*.cpp ${SRC}/recompiled/*.hpp
     ${SRC}/upscale/*.[ch] ${SRC}/upscale/*.cpp ${SRC}/upscale/*.hpp
     ${SRC}/remaster/*.[ch] ${SRC}/remaster/*.cpp ${SRC}/remaster/*.hpp
     ${SRC}/bezel/*.[ch] ${SRC}/bezel/*.cpp ${SRC}/bezel/*.hpp
     ${SRC}/tests/*.[ch] ${SRC}/tests/*.cpp ${SRC}/tests/*.hpp
     ${SRC}/bench/*.[ch] ${SRC}/bench/*.cpp ${SRC}/bench/*.hpp
     ${SRC}/tools/*.[ch] ${SRC}/tools/*.cpp ${SRC}/tools/*.hpp
     ${SRC}/testrom/*.[ch] ${SRC}/testrom/*.cpp ${SRC}/testrom/*.hpp)
# Generated files carry a marker and are left alone.
set(checked "")
foreach(f ${files})
  file(READ ${f} head LIMIT 200)
  if(NOT head MATCHES "clang-format off: generated")
    list(APPEND checked ${f})
  endif()
endforeach()
# One clang-format process for all files; only when that fails is each file asked on its own, to
# name the ones that differ.
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${checked}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0)
  return()
endif()
set(bad "")
foreach(f ${checked})
  execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${f}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 0)
    list(APPEND bad ${f})
  endif()
endforeach()
if(bad)
  list(JOIN bad "\n  " msg)
  message(FATAL_ERROR "these files need clang-format:\n  ${msg}")
endif()
# clang-format itself failed (a file it could not read, say).
message(FATAL_ERROR "clang-format failed on the project's sources")
