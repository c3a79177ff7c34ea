# A flat 16 MB test bus for the 68000-family interpreter: defines the six bus functions. Every
# program that links qv_flatbus, directly or through a library, links all of it, whatever the order.
add_library(qv_flatbus_archive STATIC ${CMAKE_CURRENT_LIST_DIR}/flatbus/flatbus.cpp)
target_include_directories(qv_flatbus_archive PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
target_compile_options(qv_flatbus_archive PRIVATE ${QV_WARNINGS})
add_library(qv_flatbus INTERFACE)
target_link_libraries(qv_flatbus INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,qv_flatbus_archive>")
