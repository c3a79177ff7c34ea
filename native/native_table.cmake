# Turns the plain address list of the recompiled entry routines (one hexadecimal 68000 address per
# line, ascending) into the native entry table: the routine declarations, one wrapper per row and
# the rows with their names and masks. Fails the build on a malformed or unordered list.
# Usage: cmake -DLIST=<native_entries.txt> -DOUT=<kz_native_table.cpp> [-DEMPTY=ON] -P native_table.cmake
# EMPTY writes a table without rows (for a build that runs no recompiled routine).
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${LIST} lines)
if(EMPTY)
  set(lines "")
endif()
set(decls "")
set(wrappers "")
set(rows "")
set(count 0)
set(prev -1)
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT line MATCHES "^[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]$")
    message(FATAL_ERROR "${LIST}: not a six-digit upper-case hexadecimal address: '${line}'")
  endif()
  math(EXPR value "0x${line}")
  if(value LESS_EQUAL prev)
    message(FATAL_ERROR "${LIST}: ${line} is not above the address before it")
  endif()
  if(value GREATER 2097151)
    message(FATAL_ERROR "${LIST}: ${line} lies past the program ROM")
  endif()
  math(EXPR odd "${value} % 2")
  if(odd)
    message(FATAL_ERROR "${LIST}: ${line} is odd")
  endif()
  set(prev ${value})
  string(APPEND decls "int32_t Zq_${line}(native_mem_t* fm, native_regs_t* r);\n")
  string(APPEND wrappers "static int32_t rts_Zq_${line}(native_mem_t* fm, native_regs_t* r) { return kz_native_rts(Zq_${line}, 0x${line}u, fm, r); }\n")
  string(APPEND rows "    {0x${line}u, 0, rts_Zq_${line}, \"Zq 0x${line}\", {}},\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  # An array cannot be empty: one row that no address reaches stands behind a count of 0.
  set(rows "    {0xFFFFFFFFu, 0, nullptr, \"\", {}},\n")
endif()
set(text "// clang-format off: generated from data/native_entries.txt by native/native_table.cmake
#include \"native/kz_native_table.h\"

${decls}
${wrappers}
extern const native_entry_t kz_native_table[] = {
${rows}};
extern const int kz_native_count = ${count};
")
# Only rewrite when the text changes, so a re-run does not rebuild the library.
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUT} "${text}")
