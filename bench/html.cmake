# HTML documents: parsing and reading an options page of about 1 MB, beside gumbo's own parse of
# the same page.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GUMBO_BENCH REQUIRED IMPORTED_TARGET gumbo)
add_executable(html_bench ${CMAKE_CURRENT_LIST_DIR}/html_bench.cpp)
target_link_libraries(html_bench PRIVATE platform_html PkgConfig::GUMBO_BENCH marketbook_warnings
  benchmark::benchmark benchmark::benchmark_main)
