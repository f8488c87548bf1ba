# The line editor: the editing model and the field rules are pure; the reader
# of a line draws through the console.
add_library(lapscope_edit_line edit_line.cc field_rules.cc)
target_include_directories(lapscope_edit_line PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lapscope_edit_line PUBLIC lapscope_host_interfaces PRIVATE lapscope_warnings)
lapscope_add_test(edit_line_test edit_line_test.cc LIBS lapscope_edit_line)
lapscope_add_test(field_rules_test field_rules_test.cc LIBS lapscope_edit_line)

add_library(lapscope_line_editor line_editor.cc)
target_include_directories(lapscope_line_editor PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lapscope_line_editor
  PUBLIC lapscope_console lapscope_error_codes lapscope_edit_line
  PRIVATE lapscope_warnings)
lapscope_add_test(line_editor_test line_editor_test.cc LIBS lapscope_line_editor lapscope_host_fakes)
