add_executable(tavex_bench ${CMAKE_CURRENT_LIST_DIR}/tavex_bench.cpp)
target_link_libraries(tavex_bench PRIVATE Tavex7 marketbook_warnings benchmark::benchmark benchmark::benchmark_main)
# The plain loop is a two-instruction inner loop whose speed moves with its place in the code:
# align loops so that it is measured at its best, whatever else the file holds.
target_compile_options(tavex_bench PRIVATE -falign-loops=64)
