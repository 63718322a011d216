add_executable(hdvo_deal_scale_bench ${CMAKE_CURRENT_LIST_DIR}/hdvo_deal_scale_bench.cpp)
target_link_libraries(hdvo_deal_scale_bench PRIVATE Hdvo5 addins platform_system marketbook_warnings
  benchmark::benchmark benchmark::benchmark_main)
