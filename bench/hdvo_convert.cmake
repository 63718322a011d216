add_executable(hdvo_convert_bench ${CMAKE_CURRENT_LIST_DIR}/hdvo_convert_bench.cpp)
target_link_libraries(hdvo_convert_bench PRIVATE Hdvo5 addins platform_host_files platform_system marketbook_warnings
  benchmark::benchmark benchmark::benchmark_main)
