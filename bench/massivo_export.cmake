add_executable(massivo_export_bench ${CMAKE_CURRENT_LIST_DIR}/massivo_export_bench.cpp)
target_include_directories(massivo_export_bench PRIVATE ${PROJECT_SOURCE_DIR}/batchquotes/export)
target_link_libraries(massivo_export_bench PRIVATE Msvo6 addins platform_system marketbook_warnings
  benchmark::benchmark benchmark::benchmark_main)
