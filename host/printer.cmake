# The standard printer: the host's print queue through lp.
add_library(lapscope_printer lp_printer.cc)
target_include_directories(lapscope_printer PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lapscope_printer PUBLIC lapscope_host_interfaces PRIVATE lapscope_pipe lapscope_warnings)
lapscope_add_test(lp_printer_test lp_printer_test.cc LIBS lapscope_printer lapscope_terminal)
if(TARGET lp_printer_test)
  target_compile_definitions(lp_printer_test PRIVATE
    LAPSCOPE_RECORDING_LP="${CMAKE_CURRENT_SOURCE_DIR}/testing/recording_lp.sh")
endif()
