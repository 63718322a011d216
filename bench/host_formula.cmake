# Spreadsheet host: row deletion with formulas and names following the cells.
add_executable(host_formula_bench ${CMAKE_CURRENT_LIST_DIR}/host_formula_bench.cpp)
target_link_libraries(host_formula_bench PRIVATE platform_host marketbook_warnings benchmark::benchmark benchmark::benchmark_main)
