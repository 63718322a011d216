add_executable(cvdl_socket_bench ${CMAKE_CURRENT_LIST_DIR}/cvdl_socket_bench.cpp)
target_link_libraries(cvdl_socket_bench PRIVATE CVDL33 platform_net platform_net_fixture marketbook_warnings
  benchmark::benchmark benchmark::benchmark_main)
