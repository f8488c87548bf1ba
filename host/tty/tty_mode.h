#pragma once
// A terminal's settings as its driver keeps them: the one snapshot taken
// before the run, the raw mode of the keyboard made from it, and the size.

#include <termios.h>

#include "host/tty/renderer.h"

namespace lapscope {

// The terminal's size in rows and columns; 24 x 80 when it does not say.
TerminalSize QueryTerminalSize(int fd);

// The raw mode of the keyboard, made from the snapshot: no echo, no line
// buffering, no signal keys, no CR/LF translation, no flow control, a line
// break ignored, no output processing, 8-bit bytes, reads of at least 1 byte.
termios RawModeFrom(const termios& snapshot);

// Keys typed before the start passed through the shell's terminal mode:
// where that mode turned Enter's CR into LF, an LF waiting when raw mode
// begins is an Enter.
bool TypedAheadLfIsEnter(const termios& shell_mode);

// One terminal's settings as they were before the run, and raw mode on it.
class TtyMode {
 public:
  // Takes the snapshot; false when fd is no terminal.
  bool Take(int fd);
  bool taken() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const termios& snapshot() const { return snapshot_; }
  // TCSANOW both ways: keys typed ahead stay in the input queue.
  void MakeRaw() const;
  void Restore() const;

 private:
  int fd_ = -1;
  termios snapshot_{};
};

}  // namespace lapscope
