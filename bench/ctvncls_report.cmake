# Clustering add-in: the full cluster report (all tables, colours, filter, sort, charts) written
# into a worksheet at three sizes, with the host's cell calls counted.
add_executable(ctvncls_report_bench ${CMAKE_CURRENT_LIST_DIR}/ctvncls_report_bench.cpp)
target_link_libraries(ctvncls_report_bench PRIVATE CtvnCls31 platform_host platform_system marketbook_warnings
  benchmark::benchmark benchmark::benchmark_main)
