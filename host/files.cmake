# The host's files on POSIX calls, and a fault-injecting wrapper for tests.
add_library(lapscope_host_files posix_files.cc)
target_include_directories(lapscope_host_files PUBLIC ${PROJECT_SOURCE_DIR})
find_package(Threads REQUIRED)
target_link_libraries(lapscope_host_files PUBLIC lapscope_host_interfaces PRIVATE lapscope_host_platform lapscope_warnings
                                                                                 Threads::Threads)

# Locks, FIFOs and child processes for the tests of the file layer.
add_library(lapscope_host_files_testing testing/posix_test_support.cc)
target_include_directories(lapscope_host_files_testing PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lapscope_host_files_testing PRIVATE lapscope_host_platform lapscope_warnings)
lapscope_add_test(posix_files_test posix_files_test.cc LIBS lapscope_host_files lapscope_host_files_testing lapscope_host_platform)
