# The cell store: a block of numbers written through Range.Value beside liborcus's document
# (whose sheet header needs ixion's).
pkg_check_modules(IXION REQUIRED IMPORTED_TARGET libixion-0.17)
add_executable(host_store_bench ${CMAKE_CURRENT_LIST_DIR}/host_store_bench.cpp)
find_library(HOST_STORE_BENCH_ORCUS_MODEL orcus-spreadsheet-model-0.17 REQUIRED)
target_link_libraries(host_store_bench PRIVATE platform_host PkgConfig::ORCUS PkgConfig::IXION
  ${HOST_STORE_BENCH_ORCUS_MODEL} marketbook_warnings benchmark::benchmark benchmark::benchmark_main)
