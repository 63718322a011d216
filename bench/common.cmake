add_executable(common_bench ${CMAKE_CURRENT_LIST_DIR}/common_bench.cpp)
target_link_libraries(common_bench PRIVATE common marketbook_warnings benchmark::benchmark benchmark::benchmark_main)
