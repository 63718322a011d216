add_executable(tavex_bench ${CMAKE_CURRENT_LIST_DIR}/tavex_bench.cpp)
target_link_libraries(tavex_bench PRIVATE Tavex7 marketbook_warnings benchmark::benchmark benchmark::benchmark_main)
