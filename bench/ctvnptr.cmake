# Prediction add-in: training epochs beside the same engine calls in a plain loop, and network
# files of growing size saved and loaded, all on the engine's loadable server.
add_executable(ctvnptr_bench ${CMAKE_CURRENT_LIST_DIR}/ctvnptr_bench.cpp)
target_link_libraries(ctvnptr_bench PRIVATE CtvnPtr31 platform_system platform_ui marketbook_warnings
  benchmark::benchmark benchmark::benchmark_main)
target_include_directories(ctvnptr_bench PRIVATE ${PROJECT_SOURCE_DIR}/nnengine/include ${CMAKE_BINARY_DIR}/generated)
add_dependencies(ctvnptr_bench Ctvnet6_server)
