# The option-chain run: a chain laid onto its sheet beside one plain write of the same values,
# the wait of a run on a DDE hot link that is never fed, and a run over many underlyings beside
# the bare downloads of the same replies.
add_executable(options_run_bench ${CMAKE_CURRENT_LIST_DIR}/options_run_bench.cpp)
target_link_libraries(options_run_bench PRIVATE Options addins platform_system platform_net_fixture
  marketbook_build_info marketbook_warnings benchmark::benchmark benchmark::benchmark_main)
# The run creates the download manager and the results' classes from its server.
add_dependencies(options_run_bench CVDL33_server)
target_compile_definitions(options_run_bench PRIVATE
  OPTIONS_RUN_FIXTURES="${PROJECT_SOURCE_DIR}/options/run/tests/fixtures")
