# The interpreter's six bus functions for sound board tests and benchmarks: sound-CPU accesses go
# to the active sound board, everything else to a small flat main-CPU memory. Also assembles the
# tiny sound programs the tests run. Every program that links qv_soundbus, directly or through a
# library, links all of it, whatever the order.
add_library(qv_soundbus_archive STATIC ${CMAKE_CURRENT_LIST_DIR}/soundbus/soundbus.cpp)
target_include_directories(qv_soundbus_archive PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
target_compile_options(qv_soundbus_archive PRIVATE ${QV_WARNINGS})
target_link_libraries(qv_soundbus_archive PUBLIC qv_sound qv_cpu)
add_library(qv_soundbus INTERFACE)
target_link_libraries(qv_soundbus INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,qv_soundbus_archive>")

find_program(QV_M68K_AS NAMES m68k-linux-gnu-as REQUIRED)
find_program(QV_M68K_OBJCOPY NAMES m68k-linux-gnu-objcopy REQUIRED)
set(QV_SOUND_PROGS_BIN ${CMAKE_BINARY_DIR}/tests/sound_progs.bin)
add_custom_command(
  OUTPUT ${QV_SOUND_PROGS_BIN}
  COMMAND ${QV_M68K_AS} -m68000 -o ${CMAKE_BINARY_DIR}/tests/sound_progs.o
          ${CMAKE_CURRENT_LIST_DIR}/soundbus/sound_progs.s
  COMMAND ${QV_M68K_OBJCOPY} -O binary ${CMAKE_BINARY_DIR}/tests/sound_progs.o ${QV_SOUND_PROGS_BIN}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/soundbus/sound_progs.s
  COMMENT "Assembling the sound test programs"
  VERBATIM)
add_custom_target(qv_sound_progs DEPENDS ${QV_SOUND_PROGS_BIN})
add_dependencies(qv_soundbus_archive qv_sound_progs)
target_compile_definitions(qv_soundbus_archive PUBLIC QV_SOUND_PROGS_BIN="${QV_SOUND_PROGS_BIN}")
