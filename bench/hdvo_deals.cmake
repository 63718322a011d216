add_executable(hdvo_deals_bench ${CMAKE_CURRENT_LIST_DIR}/hdvo_deals_bench.cpp)
target_link_libraries(hdvo_deals_bench PRIVATE Hdvo5 addins platform_system marketbook_warnings
  benchmark::benchmark benchmark::benchmark_main)
