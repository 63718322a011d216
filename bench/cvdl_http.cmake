add_executable(cvdl_http_bench ${CMAKE_CURRENT_LIST_DIR}/cvdl_http_bench.cpp)
target_link_libraries(cvdl_http_bench PRIVATE CVDL33 platform_net platform_net_fixture marketbook_warnings
  benchmark::benchmark benchmark::benchmark_main)
