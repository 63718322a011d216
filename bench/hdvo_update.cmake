# The portfolio price update: UpdateAllPortfolio over quoted positions whose replies come from the
# loopback fixture server, beside the bare downloads of the same quotes.
add_executable(hdvo_update_bench ${CMAKE_CURRENT_LIST_DIR}/hdvo_update_bench.cpp)
target_link_libraries(hdvo_update_bench PRIVATE Hdvo5 addins platform_system platform_net_fixture
  marketbook_build_info marketbook_warnings benchmark::benchmark benchmark::benchmark_main)
# The update creates the download manager from its server.
add_dependencies(hdvo_update_bench CVDL33_server)
