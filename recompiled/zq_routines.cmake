# Writes the declarations of every recompiled routine: the rows of the native entry list and the
# further routines of the extra list. Called at configure time; either list changing re-runs it.
function(qv_write_routine_declarations entries extra out)
  file(STRINGS ${entries} entry_lines)
  file(STRINGS ${extra} extra_lines)
  set(text "// Generated from data/native_entries.txt and data/native_routines_extra.txt: the declarations of
// every recompiled routine, so that a routine calls another through its name alone.
#pragma once

#include \"native/native_routine.h\"

#include <cstdint>

")
  foreach(line IN LISTS entry_lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    string(APPEND text "int32_t Zq_${line}(native_mem_t* fm, native_regs_t* r);\n")
  endforeach()
  string(APPEND text "\n")
  foreach(line IN LISTS extra_lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    if(NOT line MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      message(FATAL_ERROR "${extra}: not a function name: '${line}'")
    endif()
    if(line MATCHES "_at$")
      string(APPEND text "int32_t ${line}(native_mem_t* fm, native_regs_t* r, uint32_t entry);\n")
    else()
      string(APPEND text "int32_t ${line}(native_mem_t* fm, native_regs_t* r);\n")
    endif()
  endforeach()
  if(EXISTS ${out})
    file(READ ${out} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${out} "${text}")
endfunction()
