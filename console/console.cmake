# lapscope_console goes here
