add_executable(qvor_bench ${CMAKE_CURRENT_LIST_DIR}/qvor_bench.cpp)
target_link_libraries(qvor_bench PRIVATE Qvor21 platform_system marketbook_warnings
  benchmark::benchmark benchmark::benchmark_main)
