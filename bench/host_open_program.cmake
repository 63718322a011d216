# `marketbook open` of a workbook file as a whole process, beside the in-process read of the
# same file.
add_executable(host_open_program_bench ${CMAKE_CURRENT_LIST_DIR}/host_open_program_bench.cpp)
target_link_libraries(host_open_program_bench PRIVATE platform_host_files marketbook_warnings
  benchmark::benchmark benchmark::benchmark_main)
target_compile_definitions(host_open_program_bench PRIVATE MARKETBOOK_PROGRAM="$<TARGET_FILE:marketbook>")
add_dependencies(host_open_program_bench marketbook)
