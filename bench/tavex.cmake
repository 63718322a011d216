# The peer's kernels, in C as they are published; only this benchmark links them.
enable_language(C)
set(tulip_peer_dir ${CMAKE_CURRENT_LIST_DIR}/peers/tulip)
add_library(tulip_peer STATIC
  ${tulip_peer_dir}/indicators/sma.c ${tulip_peer_dir}/indicators/ema.c ${tulip_peer_dir}/indicators/rsi.c
  ${tulip_peer_dir}/indicators/atr.c ${tulip_peer_dir}/indicators/macd.c ${tulip_peer_dir}/indicators/tr.c
  ${tulip_peer_dir}/indicators/wilders.c)
target_include_directories(tulip_peer PUBLIC ${tulip_peer_dir})
target_link_libraries(tulip_peer PUBLIC m)

add_executable(tavex_bench ${CMAKE_CURRENT_LIST_DIR}/tavex_bench.cpp)
target_link_libraries(tavex_bench PRIVATE Tavex7 tulip_peer marketbook_warnings benchmark::benchmark benchmark::benchmark_main)
# The plain loop is a two-instruction inner loop whose speed moves with its place in the code:
# align loops so that it is measured at its best, whatever else the file holds.
target_compile_options(tavex_bench PRIVATE -falign-loops=64)
