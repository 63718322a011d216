add_executable(cvdl_dde_bench ${CMAKE_CURRENT_LIST_DIR}/cvdl_dde_bench.cpp)
target_link_libraries(cvdl_dde_bench PRIVATE CVDL33 platform_net marketbook_warnings
  benchmark::benchmark benchmark::benchmark_main)
