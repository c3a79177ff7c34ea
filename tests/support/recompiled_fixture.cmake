# A bare machine for testing recompiled routines: program ROM and RAM filled by address, no ROM set.
add_library(qv_recompiled_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/recompiled_fixture/recompiled_fixture.cpp)
target_include_directories(qv_recompiled_fixture PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
target_compile_options(qv_recompiled_fixture PRIVATE ${QV_WARNINGS})
target_link_libraries(qv_recompiled_fixture PUBLIC qv_main_bus qv_native_table qv_native qv_recompiled qv_board qv_cpu qv_sound GTest::gtest)
