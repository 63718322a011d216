# The host program's calculate step over running balances, beside a loop over doubles.
add_executable(marketbook_calculate_bench ${CMAKE_CURRENT_LIST_DIR}/marketbook_calculate_bench.cpp)
target_include_directories(marketbook_calculate_bench PRIVATE ${PROJECT_SOURCE_DIR}/tools/marketbook/src)
target_compile_definitions(marketbook_calculate_bench PRIVATE MARKETBOOK_ADDINS_DIR="${CMAKE_BINARY_DIR}/addins")
target_link_libraries(marketbook_calculate_bench PRIVATE marketbook_core platform_system marketbook_warnings
  benchmark::benchmark benchmark::benchmark_main)
