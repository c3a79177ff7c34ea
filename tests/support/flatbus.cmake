# A flat 16 MB test bus for the 68000-family interpreter: defines the six bus functions. Its objects
# reach the link of whatever links qv_flatbus, directly or through a library, whatever the order.
add_library(qv_flatbus_objects OBJECT ${CMAKE_CURRENT_LIST_DIR}/flatbus/flatbus.cpp)
target_include_directories(qv_flatbus_objects PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
target_compile_options(qv_flatbus_objects PRIVATE ${QV_WARNINGS})
add_library(qv_flatbus INTERFACE)
target_link_libraries(qv_flatbus INTERFACE $<TARGET_OBJECTS:qv_flatbus_objects> qv_flatbus_objects)
