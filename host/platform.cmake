# The host's calls that not every POSIX system has. Each one found here is
# used, with a POSIX path beside it that LAPSCOPE_PORTABLE_HOST forces, so
# that the path a port to macOS or a BSD takes is built and tested on Linux.
# Windows has a room of its own, host/win/, on the Win32 calls alone.
if(WIN32)
  set(LAPSCOPE_HOST_ROOMS win)
  return()
endif()

option(LAPSCOPE_PORTABLE_HOST "Use only the POSIX paths of the host layer (fcntl and flock locks, no O_PATH, no /proc)" OFF)

add_library(lapscope_host_platform INTERFACE)
if(NOT LAPSCOPE_PORTABLE_HOST)
  include(CheckCXXSymbolExists)
  # Locks owned by the open file, not the process: a close of another
  # descriptor of the file does not drop them, and the process's own are seen.
  check_cxx_symbol_exists(F_OFD_SETLK "fcntl.h" LAPSCOPE_HAVE_OFD_LOCKS)
  # A directory that may be searched but not read, opened for its names.
  check_cxx_symbol_exists(O_PATH "fcntl.h" LAPSCOPE_HAVE_O_PATH)
  check_cxx_symbol_exists(pipe2 "unistd.h" LAPSCOPE_HAVE_PIPE2)
  # The clock that the kernel stamps files by, read as it is.
  check_cxx_symbol_exists(CLOCK_REALTIME_COARSE "time.h" LAPSCOPE_HAVE_COARSE_CLOCK)
  # A pipe or terminal opened again through /proc/self/fd: a descriptor of
  # the program's own. Known by the system, not by a file of the build host.
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(LAPSCOPE_HAVE_PROC_SELF_FD ON)
  endif()
endif()
# The tests of the host read them too.
foreach(feature OFD_LOCKS O_PATH PIPE2 PROC_SELF_FD COARSE_CLOCK)
  if(LAPSCOPE_HAVE_${feature})
    target_compile_definitions(lapscope_host_platform INTERFACE LAPSCOPE_HAVE_${feature}=1)
  else()
    target_compile_definitions(lapscope_host_platform INTERFACE LAPSCOPE_HAVE_${feature}=0)
  endif()
endforeach()

# The variants of one concept, a file each, chosen by what the host has
# (LAPSCOPE_HOST_VARIANT_<concept>, a file of the room that uses it).
macro(lapscope_host_variant concept feature with without)
  if(LAPSCOPE_HAVE_${feature})
    set(LAPSCOPE_HOST_VARIANT_${concept} ${with})
  else()
    set(LAPSCOPE_HOST_VARIANT_${concept} ${without})
  endif()
endmacro()
# posix/: the ways to a directory that may be searched but not read; the
# fcntl locks; the clock that stamps the files; the program's own pipe.
lapscope_host_variant(DIRECTORIES O_PATH directories_o_path.cc directories_by_path.cc)
lapscope_host_variant(LOCKS OFD_LOCKS locks_ofd.cc locks_classic.cc)
lapscope_host_variant(FILE_STAMPS COARSE_CLOCK file_stamps_coarse.cc file_stamps_lagged.cc)
lapscope_host_variant(PIPE PIPE2 pipe_pipe2.cc pipe_fcntl.cc)
# tty/: the output sink's own open of standard output.
lapscope_host_variant(OWN_DESCRIPTOR PROC_SELF_FD own_descriptor_proc.cc own_descriptor_ttyname.cc)

# The rooms that build the host's implementations, each a subfolder of
# host/ with targets of its own: the POSIX platform and the xterm-style
# terminal on it. A host of another kind names its own room here instead.
set(LAPSCOPE_HOST_ROOMS posix tty)
