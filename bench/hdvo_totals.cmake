add_executable(hdvo_totals_bench ${CMAKE_CURRENT_LIST_DIR}/hdvo_totals_bench.cpp)
target_link_libraries(hdvo_totals_bench PRIVATE Hdvo5 addins platform_system common_download_fakes
  marketbook_warnings benchmark::benchmark benchmark::benchmark_main)
