add_executable(hdvo_exchange_bench ${CMAKE_CURRENT_LIST_DIR}/hdvo_exchange_bench.cpp)
target_link_libraries(hdvo_exchange_bench PRIVATE Hdvo5 addins platform_system marketbook_warnings
  benchmark::benchmark benchmark::benchmark_main)
