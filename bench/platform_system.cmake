add_executable(platform_system_bench ${CMAKE_CURRENT_LIST_DIR}/platform_system_bench.cpp)
target_link_libraries(platform_system_bench PRIVATE platform_system marketbook_warnings
  benchmark::benchmark benchmark::benchmark_main)
