# Configures the library graph fixture for one case in a fresh folder and checks the outcome:
#   cmake -DCASE=<case> -DWORK=<folder> -DFIXTURE=<fixture source> -DQV_SOURCE_DIR=<project>
#         -DNINJA=<ninja> -DCXX=<compiler> [-DCONFIGURE_FAILS=<regex>]
#         [-DBUILDS=<targets>] [-DBUILD_FAILS=<target> -DFAILS_WITH=<regex>] -P run_fixture.cmake
# CMake folds long error lines, so output is matched with runs of white space made one space.
cmake_minimum_required(VERSION 3.25)

function(fx_fail what output)
  message(FATAL_ERROR "library graph case ${CASE}: ${what}\n--- output:\n${output}")
endfunction()

function(fx_flat text out)
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${text}")
  set(${out} "${flat}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -G Ninja -DCMAKE_MAKE_PROGRAM=${NINJA} -DCMAKE_CXX_COMPILER=${CXX}
          -DCMAKE_BUILD_TYPE=Release -DQV_SOURCE_DIR=${QV_SOURCE_DIR} -DFX_CASE=${CASE}
          -S ${FIXTURE} -B ${WORK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
fx_flat("${out}" flat)
if(DEFINED CONFIGURE_FAILS)
  if(rc EQUAL 0)
    fx_fail("the configure step passed; expected it to fail with \"${CONFIGURE_FAILS}\"" "${out}")
  endif()
  if(NOT flat MATCHES "${CONFIGURE_FAILS}")
    fx_fail("the configure step failed without \"${CONFIGURE_FAILS}\"" "${out}")
  endif()
  if(flat MATCHES "Generate step failed|Impossible to link")
    fx_fail("the generate step ran into the circle" "${out}")
  endif()
  file(REMOVE_RECURSE ${WORK})
  return()
endif()
if(NOT rc EQUAL 0)
  fx_fail("the configure step failed" "${out}")
endif()

foreach(target ${BUILDS})
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --target ${target}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    fx_fail("building ${target} failed" "${out}")
  endif()
endforeach()

if(DEFINED BUILD_FAILS)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --target ${BUILD_FAILS}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  fx_flat("${out}" flat)
  if(rc EQUAL 0)
    fx_fail("building ${BUILD_FAILS} passed; expected it to fail with \"${FAILS_WITH}\"" "${out}")
  endif()
  if(NOT flat MATCHES "${FAILS_WITH}")
    fx_fail("building ${BUILD_FAILS} failed without \"${FAILS_WITH}\"" "${out}")
  endif()
endif()
file(REMOVE_RECURSE ${WORK})
