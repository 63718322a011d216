# The portfolio dividend update: UpdateAllDividends over share positions whose dividends come from
# the loopback fixture server, beside the bare downloads of the same replies.
add_executable(hdvo_dividends_bench ${CMAKE_CURRENT_LIST_DIR}/hdvo_dividends_bench.cpp)
target_link_libraries(hdvo_dividends_bench PRIVATE Hdvo5 addins platform_system platform_net_fixture
  marketbook_build_info marketbook_warnings benchmark::benchmark benchmark::benchmark_main)
# The update creates the download manager from its server.
add_dependencies(hdvo_dividends_bench CVDL33_server)
