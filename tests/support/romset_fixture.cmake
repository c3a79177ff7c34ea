# ROM set archives for the loader's and the board's tests: the fourteen files of the ROM list with
# their CRC-32 values forced in, and every way of breaking the archive.
add_library(qv_romset_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/romset_fixture/romset_fixture.cpp)
target_include_directories(qv_romset_fixture PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
target_compile_options(qv_romset_fixture PRIVATE ${QV_WARNINGS})
target_link_libraries(qv_romset_fixture PUBLIC qv_crcpack qv_board)
