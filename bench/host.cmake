add_executable(host_bench ${CMAKE_CURRENT_LIST_DIR}/host_bench.cpp)
target_link_libraries(host_bench PRIVATE platform_host marketbook_warnings benchmark::benchmark benchmark::benchmark_main)
