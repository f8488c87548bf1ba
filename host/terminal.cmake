# The host terminal: renderer, raw mode and the cursor query, signals, and the
# composition that main() starts.
add_library(lapscope_terminal
  renderer.cc write_all.cc tty_mode.cc terminal_input.cc cursor_query.cc fd_sink.cc stream_keys.cc
  terminal.cc terminal_modes.cc signals.cc posix_clock.cc host_console.cc)
target_include_directories(lapscope_terminal PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lapscope_terminal
  PUBLIC lapscope_host_interfaces lapscope_host_core lapscope_key_decoder PRIVATE lapscope_host_platform lapscope_pipe lapscope_warnings)

lapscope_add_test(renderer_test renderer_test.cc LIBS lapscope_terminal)
lapscope_add_test(tty_mode_test tty_mode_test.cc LIBS lapscope_terminal util)
lapscope_add_test(cursor_query_test cursor_query_test.cc LIBS lapscope_terminal util)
lapscope_add_test(fd_sink_test fd_sink_test.cc LIBS lapscope_terminal)
lapscope_add_test(stream_keys_test stream_keys_test.cc LIBS lapscope_terminal)
lapscope_add_test(signals_test signals_test.cc LIBS lapscope_terminal util)
lapscope_add_test(terminal_test terminal_test.cc LIBS lapscope_terminal util)
lapscope_add_test(terminal_modes_test terminal_modes_test.cc LIBS lapscope_terminal)
lapscope_add_test(key_source_contract_test key_source_contract_test.cc LIBS lapscope_terminal lapscope_host_fakes util)
lapscope_add_test(host_clock_contract_test host_clock_contract_test.cc LIBS lapscope_terminal)
