# Clustering add-in: a whole Classifier3 run beside the same epochs called on the engine directly,
# both on the engine's loadable server.
add_executable(ctvncls_bench ${CMAKE_CURRENT_LIST_DIR}/ctvncls_bench.cpp)
target_link_libraries(ctvncls_bench PRIVATE CtvnCls31 platform_system marketbook_warnings
  benchmark::benchmark benchmark::benchmark_main)
target_include_directories(ctvncls_bench PRIVATE ${PROJECT_SOURCE_DIR}/nnengine/include ${CMAKE_BINARY_DIR}/generated)
add_dependencies(ctvncls_bench Ctvnet6_server)
