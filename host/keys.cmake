# The key decoder: terminal input bytes to PC keys, a pure state machine.
add_library(lapscope_key_decoder key_decoder.cc key_tables.cc)
target_include_directories(lapscope_key_decoder PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lapscope_key_decoder PUBLIC lapscope_host_interfaces lapscope_host_core PRIVATE lapscope_warnings)
lapscope_add_test(key_decoder_test key_decoder_test.cc LIBS lapscope_key_decoder)
lapscope_add_test(key_tables_test key_tables_test.cc LIBS lapscope_key_decoder)
