add_library(lapscope_errors error_state.cc fatal_report.cc check_break.cc end_program.cc)
target_include_directories(lapscope_errors PUBLIC ${PROJECT_SOURCE_DIR})
# The console and the terminal come in through interfaces: errors/ and host/.
target_link_libraries(lapscope_errors PUBLIC lapscope_error_codes lapscope_host_interfaces PRIVATE lapscope_warnings)

lapscope_add_test(error_state_test error_state_test.cc LIBS lapscope_errors)
