add_executable(hdvo_chooser_bench ${CMAKE_CURRENT_LIST_DIR}/hdvo_chooser_bench.cpp)
target_link_libraries(hdvo_chooser_bench PRIVATE Hdvo5 addins common_download_fakes platform_system marketbook_warnings
  benchmark::benchmark benchmark::benchmark_main)
