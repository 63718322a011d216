# The save of a workbook of 500,000 cells beside libxlsxwriter writing the same cells alone.
add_executable(host_save_bench ${CMAKE_CURRENT_LIST_DIR}/host_save_bench.cpp)
find_package(PkgConfig REQUIRED)
pkg_check_modules(HOST_SAVE_BENCH_XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
target_link_libraries(host_save_bench PRIVATE platform_host_files PkgConfig::HOST_SAVE_BENCH_XLSXWRITER
  marketbook_warnings benchmark::benchmark benchmark::benchmark_main)
