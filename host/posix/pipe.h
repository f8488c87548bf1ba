#pragma once
// A pipe of the program's own: both ends closed on exec, and with the file
// status flags given (O_NONBLOCK or 0).

namespace lapscope {

// False, and nothing open, where the pipe cannot be had.
bool OpenPipe(int fds[2], int status_flags);

}  // namespace lapscope
