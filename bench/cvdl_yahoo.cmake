# The Yahoo price history: a paged download from the loopback fixture server, beside its row
# reader alone and a plain split of the same text.
add_executable(cvdl_yahoo_bench ${CMAKE_CURRENT_LIST_DIR}/cvdl_yahoo_bench.cpp)
target_link_libraries(cvdl_yahoo_bench PRIVATE CVDL33 platform_net_fixture marketbook_warnings
  benchmark::benchmark benchmark::benchmark_main)
target_include_directories(cvdl_yahoo_bench PRIVATE ${PROJECT_SOURCE_DIR}/download/sources/yahoo)
