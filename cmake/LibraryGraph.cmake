# The project's libraries must form no cycle: a library may use only libraries it names, and none
# of those may come back to it. A cycle of static libraries links only in some orders, so a fault
# in it shows up in one build configuration and hides in another.
#
# qv_check_library_graph() fails the configure step when the links named among the libraries
# (the global property QV_LIBRARIES) go round in a circle, and adds for each library a small
# program, built with the rest, that links every object of the library with only what the library
# names: a symbol it uses from a library it does not name fails that link, in any configuration.
# What no library defines on purpose (a callback its user provides) comes from the sources named
# by the property QV_LINK_CHECK_SOURCES of any library in its link closure, itself included.

# The project's libraries that `target` names, by any kind of link: PRIVATE and PUBLIC links are in
# LINK_LIBRARIES, PUBLIC and INTERFACE ones in INTERFACE_LINK_LIBRARIES (a PRIVATE link of a static
# library there too, as $<LINK_ONLY:...>), and INTERFACE_LINK_LIBRARIES_DIRECT names links its
# users take as their own. A name anywhere inside a generator expression counts, whatever the
# expression's condition: some configuration may take it. Links made from another folder than the
# library's own come wrapped in "::@(<folder>)" ... "::@" entries, and a name can carry such a
# "::@(...)" or "::@<...>" tail: a name ends before "::@", so these never read as names. An alias
# counts as the library it stands for.
function(qv_library_links target out)
  get_property(libraries GLOBAL PROPERTY QV_LIBRARIES)
  set(result "")
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES INTERFACE_LINK_LIBRARIES_DIRECT)
    get_target_property(links ${target} ${property})
    if(NOT links)
      continue()
    endif()
    # One text: a list inside an expression ($<BUILD_INTERFACE:a;b>) spans several entries.
    list(JOIN links " " text)
    string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)*" names "${text}")
    foreach(name ${names})
      if(TARGET ${name})
        get_target_property(aliased ${name} ALIASED_TARGET)
        if(aliased)
          set(name ${aliased})
        endif()
      endif()
      if(name IN_LIST libraries AND NOT name IN_LIST result)
        list(APPEND result ${name})
      endif()
    endforeach()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Depth-first walk: `path` is the chain from the start, `done` the libraries already cleared. A
# library met again on its own chain closes a circle, which is named from that library round.
function(qv_walk_library target path done_var)
  set(done ${${done_var}})
  if(target IN_LIST done)
    return()
  endif()
  list(FIND path ${target} at)
  if(at GREATER_EQUAL 0)
    list(SUBLIST path ${at} -1 circle)
    list(APPEND circle ${target})
    list(JOIN circle " -> " chain)
    message(FATAL_ERROR "the project's libraries link in a circle: ${chain}")
  endif()
  list(APPEND path ${target})
  qv_library_links(${target} links)
  foreach(l ${links})
    qv_walk_library(${l} "${path}" done)
  endforeach()
  list(APPEND done ${target})
  set(${done_var} ${done} PARENT_SCOPE)
endfunction()

function(qv_walk_library_graph)
  get_property(libraries GLOBAL PROPERTY QV_LIBRARIES)
  set(done "")
  foreach(t ${libraries})
    qv_walk_library(${t} "" done)
  endforeach()
endfunction()

# The libraries `target` links with, itself included, followed through every link. It ends on a
# circle too, which the walk above names.
function(qv_library_closure target out)
  set(closure ${target})
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    qv_library_links(${t} links)
    foreach(l ${links})
      if(NOT l IN_LIST closure)
        list(APPEND closure ${l})
        list(APPEND todo ${l})
      endif()
    endforeach()
  endwhile()
  set(${out} ${closure} PARENT_SCOPE)
endfunction()

# The sources that a library's check program adds for what no library defines, such as the bus an
# interpreter leaves to the program that embeds it: each library of the closure names its own in
# its property QV_LINK_CHECK_SOURCES, relative to the library's folder.
function(qv_link_check_sources target out)
  qv_library_closure(${target} closure)
  set(result "")
  foreach(l ${closure})
    get_target_property(sources ${l} QV_LINK_CHECK_SOURCES)
    if(NOT sources)
      continue()
    endif()
    get_target_property(dir ${l} SOURCE_DIR)
    foreach(s ${sources})
      cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${dir})
      list(APPEND result ${s})
    endforeach()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(qv_check_library_graph)
  # The walk runs once the top folder has been read, so that a link made after this call (by a
  # folder added later) is walked too; that is still before the generate step, where CMake would
  # otherwise meet the circle first and name only one program it cannot link.
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qv_walk_library_graph)
  get_property(libraries GLOBAL PROPERTY QV_LIBRARIES)
  set(stub ${CMAKE_BINARY_DIR}/generated/library_links_main.cpp)
  file(WRITE ${stub} "// Links one library whole with what it names.\nint main() {\n    return 0;\n}\n")
  foreach(t ${libraries})
    get_target_property(kind ${t} TYPE)
    if(NOT kind STREQUAL "STATIC_LIBRARY")
      continue()
    endif()
    add_executable(${t}_links ${stub})
    target_link_libraries(${t}_links PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${t}>")
    qv_link_check_sources(${t} extra)
    target_sources(${t}_links PRIVATE ${extra})
  endforeach()
endfunction()
