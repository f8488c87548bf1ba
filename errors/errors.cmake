# lapscope_errors goes here
