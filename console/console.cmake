# The console screen and keyboard: the cell grid, PrintChar's rules, the fit
# rule, the key poll and the frames.
add_library(lapscope_console console.cc print_char.cc print_text.cc clear_screen.cc printer_copy.cc)
target_include_directories(lapscope_console PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lapscope_console
  PUBLIC lapscope_host_interfaces lapscope_host_core lapscope_error_codes PRIVATE lapscope_warnings)

lapscope_add_test(print_char_test print_char_test.cc LIBS lapscope_console lapscope_host_fakes)
lapscope_add_test(print_text_test print_text_test.cc LIBS lapscope_console lapscope_host_fakes)
lapscope_add_test(clear_screen_test clear_screen_test.cc LIBS lapscope_console lapscope_host_fakes)
lapscope_add_test(console_test console_test.cc LIBS lapscope_console lapscope_host_fakes lapscope_error_codes)
lapscope_add_test(printer_copy_test printer_copy_test.cc LIBS lapscope_console lapscope_host_fakes lapscope_error_codes)
