# Prediction add-in on the worksheet: predictions written for growing row counts, and a training
# epoch with the dialog's chart redrawn beside one without the dialog listening.
add_executable(ctvnptr_sheet_bench ${CMAKE_CURRENT_LIST_DIR}/ctvnptr_sheet_bench.cpp)
target_link_libraries(ctvnptr_sheet_bench PRIVATE CtvnPtr31 platform_host platform_system platform_ui
  marketbook_warnings benchmark::benchmark benchmark::benchmark_main)
target_include_directories(ctvnptr_sheet_bench PRIVATE ${CMAKE_BINARY_DIR}/generated)
add_dependencies(ctvnptr_sheet_bench Ctvnet6_server)
