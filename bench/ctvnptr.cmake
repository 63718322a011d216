# Prediction add-in: training epochs beside the same engine calls in a plain loop and beside FANN
# (double precision, when the FANN library is installed), and network files of growing size saved
# and loaded, all on the engine's loadable server.
add_executable(ctvnptr_bench ${CMAKE_CURRENT_LIST_DIR}/ctvnptr_bench.cpp)
target_link_libraries(ctvnptr_bench PRIVATE CtvnPtr31 platform_system platform_ui marketbook_warnings
  benchmark::benchmark benchmark::benchmark_main)
target_include_directories(ctvnptr_bench PRIVATE ${PROJECT_SOURCE_DIR}/nnengine/include ${CMAKE_BINARY_DIR}/generated)
add_dependencies(ctvnptr_bench Ctvnet6_server)
find_library(CTVNPTR_BENCH_DOUBLEFANN doublefann)
find_path(CTVNPTR_BENCH_FANN_INCLUDE doublefann.h)
if(CTVNPTR_BENCH_DOUBLEFANN AND CTVNPTR_BENCH_FANN_INCLUDE)
  target_compile_definitions(ctvnptr_bench PRIVATE CTVNPTR_BENCH_FANN=1)
  target_include_directories(ctvnptr_bench SYSTEM PRIVATE ${CTVNPTR_BENCH_FANN_INCLUDE})
  target_link_libraries(ctvnptr_bench PRIVATE ${CTVNPTR_BENCH_DOUBLEFANN} m)
endif()
