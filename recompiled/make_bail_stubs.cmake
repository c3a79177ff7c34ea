# Writes recompiled/zq_XXXXXX.cpp for every address of data/native_entries.txt that has no file yet
# in any topic folder: a routine that bails, so the interpreter runs the game's own code until the
# routine is written (and moved into its topic's folder). Existing files are never touched. Run
# once from the repository root:
#   cmake -DLIST=data/native_entries.txt -DDIR=recompiled -P recompiled/make_bail_stubs.cmake
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${LIST} lines)
set(made 0)
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  string(TOLOWER "${line}" lower)
  set(path ${DIR}/zq_${lower}.cpp)
  file(GLOB_RECURSE found ${DIR}/zq_${lower}.cpp)
  if(found)
    continue()
  endif()
  file(WRITE ${path} "// Recompiled routine at 0x${line}, not translated yet: it bails, so the interpreter runs the game's
// own code.
#include \"native/native_routine.h\"

int32_t Zq_${line}(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    (void)r;
    return -1;
}
")
  math(EXPR made "${made} + 1")
endforeach()
message(STATUS "${made} routines written")
