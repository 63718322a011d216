add_executable(massivo_charts_bench ${CMAKE_CURRENT_LIST_DIR}/massivo_charts_bench.cpp)
target_link_libraries(massivo_charts_bench PRIVATE Msvo6 addins platform_system marketbook_warnings
  benchmark::benchmark benchmark::benchmark_main)
