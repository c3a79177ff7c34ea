# qv_subsystem(<target> [RECURSE])
# Builds every .c/.cpp file of the calling folder (with RECURSE, of its subfolders too) into a
# static library named <target>.
# Files are picked up by glob so that adding a source file never means editing a shared list.
# A folder that holds no sources yet becomes an interface library, so dependants still link.
function(qv_subsystem target)
  cmake_parse_arguments(S "RECURSE" "" "" ${ARGN})
  if(S_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.c
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.c
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  set_property(GLOBAL APPEND PROPERTY QV_LIBRARIES ${target})
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_compile_options(${target} PRIVATE ${QV_WARNINGS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
  endif()
endfunction()

# qv_link(<target> <libs...>): links whether the target is static or still an interface.
function(qv_link target)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${target} INTERFACE ${ARGN})
  else()
    target_link_libraries(${target} PUBLIC ${ARGN})
  endif()
endfunction()

# qv_test(<name> <sources...> LIBS <libs...> [THREADED]): a GoogleTest executable registered
# with CTest, one entry per source file of its tests, <name>/<file>, which runs that file's tests in
# one process: under the sanitizers a test program's start and exit cost more than most of its
# tests, so a process per test spent more time starting than testing. A failing entry's output
# names the failing test; one test runs alone through the program's --gtest_filter. THREADED tests
# also run in the small ThreadSanitizer build (label "threaded").
function(qv_test name)
  cmake_parse_arguments(T "THREADED" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  # Test code builds without optimisation: under the sanitizers the optimiser spent most of the
  # suite's build time on long test bodies that run in moments either way. The code under test, its
  # libraries and the shared fixtures keep the build's own level.
  target_compile_options(${name} PRIVATE ${QV_WARNINGS} -O0)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  set(labels "")
  if(T_THREADED)
    set(labels threaded)
    add_dependencies(tsan_tests ${name})
  endif()
  qv_test_by_file(${name} "${labels}")
endfunction()

# The CTest entries of a test program, written after each link by GTestFileGroups.cmake.
function(qv_test_by_file name labels)
  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_by_file_tests.cmake")
  add_custom_command(
    TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${name}> -DNAME=${name} -DOUT=${tests_file}
            -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR} -DTIMEOUT=600 "-DLABELS=${labels}"
            -P ${CMAKE_SOURCE_DIR}/cmake/GTestFileGroups.cmake
    BYPRODUCTS ${tests_file}
    VERBATIM)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_by_file_include.cmake")
  file(WRITE ${include_file}
       "if(EXISTS [==[${tests_file}]==])\n"
       "  include([==[${tests_file}]==])\n"
       "else()\n"
       "  add_test([==[${name}_NOT_BUILT]==] [==[${name}_NOT_BUILT]==])\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# qv_bench(<name> <sources...> LIBS <libs...>): a Google Benchmark executable under bench/.
function(qv_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES} ${B_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE ${QV_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  add_dependencies(bench ${name})
endfunction()

# qv_m68k_binary(<target> <source.s> <out.bin>): assembles 68020 source into a flat binary at build
# time, behind a custom target of that name that tests depend on.
function(qv_m68k_binary target src out)
  find_program(QV_M68K_AS NAMES m68k-linux-gnu-as REQUIRED)
  find_program(QV_M68K_OBJCOPY NAMES m68k-linux-gnu-objcopy REQUIRED)
  get_filename_component(stem ${out} NAME_WE)
  get_filename_component(dir ${out} DIRECTORY)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${QV_M68K_AS} -m68020 -o ${dir}/${stem}.o ${src}
    COMMAND ${QV_M68K_OBJCOPY} -O binary ${dir}/${stem}.o ${out}
    DEPENDS ${src}
    COMMENT "Assembling ${stem}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${out})
endfunction()
