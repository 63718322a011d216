# The CBOE, Google and Pifin replies read into their result items, beside a plain split of the
# same text into fields.
add_executable(cvdl_web_bench ${CMAKE_CURRENT_LIST_DIR}/cvdl_web_bench.cpp)
target_link_libraries(cvdl_web_bench PRIVATE CVDL33 marketbook_warnings benchmark::benchmark
  benchmark::benchmark_main)
