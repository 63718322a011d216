# The batch run: a project's rows refreshed and updated from YAHOOHIST pages of the loopback
# fixture server; the refresh saved beside its floor (plain GETs, `from_chars`, libxlsxwriter alone).
add_executable(massivo_run_bench ${CMAKE_CURRENT_LIST_DIR}/massivo_run_bench.cpp)
find_package(CURL REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(MASSIVO_RUN_BENCH_XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
target_link_libraries(massivo_run_bench PRIVATE Msvo6 addins platform_system platform_net_fixture
  platform_host_files CURL::libcurl PkgConfig::MASSIVO_RUN_BENCH_XLSXWRITER
  marketbook_build_info marketbook_warnings benchmark::benchmark benchmark::benchmark_main)
# The run creates the download manager from its server.
add_dependencies(massivo_run_bench CVDL33_server)
