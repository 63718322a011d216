add_executable(host_files_bench ${CMAKE_CURRENT_LIST_DIR}/host_files_bench.cpp)
find_library(HOST_FILES_BENCH_ORCUS_MODEL orcus-spreadsheet-model-0.17 REQUIRED)
target_link_libraries(host_files_bench PRIVATE platform_host_files PkgConfig::ORCUS ${HOST_FILES_BENCH_ORCUS_MODEL}
  marketbook_warnings benchmark::benchmark benchmark::benchmark_main)
