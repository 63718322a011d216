add_executable(massivo_bench ${CMAKE_CURRENT_LIST_DIR}/massivo_bench.cpp)
target_link_libraries(massivo_bench PRIVATE Msvo6 addins platform_system marketbook_build_info
  marketbook_warnings benchmark::benchmark benchmark::benchmark_main)
# The table check creates the download manager from its server.
add_dependencies(massivo_bench CVDL33_server)
