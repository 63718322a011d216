# The INO sources' page readers on large synthetic pages (option chains, futures lists, quote
# tables with many links).
add_executable(cvdl_ino_bench ${CMAKE_CURRENT_LIST_DIR}/cvdl_ino_bench.cpp)
target_link_libraries(cvdl_ino_bench PRIVATE CVDL33 marketbook_warnings benchmark::benchmark benchmark::benchmark_main)
