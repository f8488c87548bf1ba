# The host terminal: renderer, raw mode and the cursor query, signals, and the
# composition that main() starts.
add_library(lapscope_terminal renderer.cc terminal.cc signals.cc posix_clock.cc host_console.cc)
target_include_directories(lapscope_terminal PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lapscope_terminal PUBLIC lapscope_host_core lapscope_key_decoder PRIVATE lapscope_warnings)

lapscope_add_test(renderer_test renderer_test.cc LIBS lapscope_terminal)
lapscope_add_test(terminal_test terminal_test.cc LIBS lapscope_terminal util)
lapscope_add_test(key_source_contract_test key_source_contract_test.cc LIBS lapscope_terminal lapscope_host_fakes util)
