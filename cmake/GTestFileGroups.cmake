# Script mode (cmake -P), run after a test program is linked: registers one CTest entry per source
# file of the program's tests, named <program>/<file>, which runs that file's tests in one process.
# A process of a large sanitizer build costs a noticeable time to start and to end; a process per
# file in place of one per test keeps that cost to a few dozen starts.
#
#   -DEXE=<program> -DNAME=<program name> -DOUT=<tests file> -DWORKDIR=<dir> -DTIMEOUT=<s>
#   [-DLABELS=<label;...>]
#
# A failure still names its test in the entry's output (GoogleTest's own FAILED lines), and one test
# still runs alone through the program's --gtest_filter.
cmake_minimum_required(VERSION 3.25)

set(list_json "${OUT}.list.json")
file(REMOVE "${list_json}")
execute_process(
  COMMAND "${EXE}" --gtest_list_tests "--gtest_output=json:${list_json}"
  WORKING_DIRECTORY "${WORKDIR}"
  TIMEOUT 60
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output
  RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS "${list_json}")
  message(FATAL_ERROR "Listing the tests of ${EXE} failed (${result}):\n${output}")
endif()
file(READ "${list_json}" json)

# Every test's file, and for each suite whether all its tests are in one file (then the filter names
# the suite, "Suite.*", and stays short).
set(groups "")
string(JSON n_suites LENGTH "${json}" testsuites)
if(n_suites GREATER 0)
  math(EXPR last_suite "${n_suites} - 1")
  foreach(i RANGE ${last_suite})
    string(JSON suite GET "${json}" testsuites ${i} name)
    string(JSON n_tests LENGTH "${json}" testsuites ${i} testsuite)
    math(EXPR last_test "${n_tests} - 1")
    set(suite_files "")
    set(suite_tests "")
    foreach(j RANGE ${last_test})
      string(JSON test GET "${json}" testsuites ${i} testsuite ${j} name)
      string(JSON file GET "${json}" testsuites ${i} testsuite ${j} file)
      get_filename_component(group "${file}" NAME_WE)
      string(MAKE_C_IDENTIFIER "${group}" key)
      list(APPEND suite_files "${key}")
      list(APPEND suite_tests "${key}|${suite}.${test}")
      if(NOT DEFINED count_${key})
        set(count_${key} 0)
        set(name_${key} "${group}")
        list(APPEND groups "${key}")
      endif()
      math(EXPR count_${key} "${count_${key}} + 1")
    endforeach()
    list(REMOVE_DUPLICATES suite_files)
    list(LENGTH suite_files n_files)
    if(n_files EQUAL 1)
      list(APPEND filter_${suite_files} "${suite}.*")
    else()
      foreach(entry ${suite_tests})
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 key)
        list(GET parts 1 full)
        list(APPEND filter_${key} "${full}")
      endforeach()
    endif()
  endforeach()
endif()

set(script "")
foreach(key ${groups})
  set(test_name "${NAME}/${name_${key}}")
  string(REPLACE ";" ":" filter "${filter_${key}}")
  string(APPEND script "add_test([==[${test_name}]==] [==[${EXE}]==] [==[--gtest_filter=${filter}]==])\n")
  # COST puts the larger files first, so that two slots do not wait on one long file at the end.
  string(APPEND script "set_tests_properties([==[${test_name}]==] PROPERTIES WORKING_DIRECTORY "
                       "[==[${WORKDIR}]==] TIMEOUT ${TIMEOUT} COST ${count_${key}}")
  if(LABELS)
    string(APPEND script " LABELS [==[${LABELS}]==]")
  endif()
  string(APPEND script ")\n")
endforeach()
file(WRITE "${OUT}" "${script}")
file(REMOVE "${list_json}")
