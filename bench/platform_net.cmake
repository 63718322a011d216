add_executable(platform_net_bench ${CMAKE_CURRENT_LIST_DIR}/platform_net_bench.cpp)
target_link_libraries(platform_net_bench PRIVATE platform_net platform_net_fixture marketbook_warnings
  benchmark::benchmark benchmark::benchmark_main)
