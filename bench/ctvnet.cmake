# Neural-network engine: back-propagation and map training, beside FANN (double precision) on
# the same topologies and data when the FANN library is installed.
add_executable(ctvnet_bench ${CMAKE_CURRENT_LIST_DIR}/ctvnet_bench.cpp)
target_link_libraries(ctvnet_bench PRIVATE Ctvnet6 marketbook_warnings benchmark::benchmark benchmark::benchmark_main)
find_library(CTVNET_BENCH_DOUBLEFANN doublefann)
find_path(CTVNET_BENCH_FANN_INCLUDE doublefann.h)
if(CTVNET_BENCH_DOUBLEFANN AND CTVNET_BENCH_FANN_INCLUDE)
  target_compile_definitions(ctvnet_bench PRIVATE CTVNET_BENCH_FANN=1)
  target_include_directories(ctvnet_bench SYSTEM PRIVATE ${CTVNET_BENCH_FANN_INCLUDE})
  target_link_libraries(ctvnet_bench PRIVATE ${CTVNET_BENCH_DOUBLEFANN} m)
endif()
