add_executable(cvdl_settings_bench ${CMAKE_CURRENT_LIST_DIR}/cvdl_settings_bench.cpp)
target_link_libraries(cvdl_settings_bench PRIVATE CVDL33 marketbook_warnings
  benchmark::benchmark benchmark::benchmark_main)
