# A flat 16 MB test bus for the 68000-family interpreter: defines the six bus functions.
add_library(qv_flatbus STATIC ${CMAKE_CURRENT_LIST_DIR}/flatbus/flatbus.cpp)
target_include_directories(qv_flatbus PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
target_compile_options(qv_flatbus PRIVATE ${QV_WARNINGS})

