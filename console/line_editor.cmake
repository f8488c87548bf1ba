# lapscope_line_editor goes here
