# The runner of the interpreter's family tables: a case names an assembled program, its starting
# state and what it must leave; the family tests hold only their tables.
add_library(qv_cpu_cases STATIC ${CMAKE_CURRENT_LIST_DIR}/cpu_cases/cpu_cases.cpp)
target_include_directories(qv_cpu_cases PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
target_compile_options(qv_cpu_cases PRIVATE ${QV_WARNINGS})
target_link_libraries(qv_cpu_cases PUBLIC qv_cpu qv_flatbus GTest::gtest)
