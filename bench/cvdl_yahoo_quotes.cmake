# The Yahoo quote sources' readers on large synthetic replies (a snapshot page, an option chain
# of twelve months) beside a plain scan of the same text.
add_executable(cvdl_yahoo_quotes_bench ${CMAKE_CURRENT_LIST_DIR}/cvdl_yahoo_quotes.cpp)
target_link_libraries(cvdl_yahoo_quotes_bench PRIVATE CVDL33 marketbook_warnings benchmark::benchmark benchmark::benchmark_main)
