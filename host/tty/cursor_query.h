#pragma once

#include <deque>
#include <optional>
#include <string>

#include "host/host_clock.h"
#include "host/key_source.h"
#include "host/signal_flags.h"
#include "host/tty/key_decoder.h"

namespace lapscope {

// What the start query asks besides the cursor position.
struct QueryAsks {
  bool style = false;              // the cursor style, DECRQSS
  bool colour = false;             // the cursor colour, OSC 12 ; ?
  bool keyboard_protocol = false;  // the keyboard protocol's flags, CSI ? u
};

// The answer to the cursor query.
struct CursorQueryResult {
  std::optional<int> row;  // the terminal's row and column of the cursor
  std::optional<int> col;
  std::optional<int> style;           // the cursor style (DECSCUSR value), when asked
  std::optional<std::string> colour;  // the cursor colour, when asked and told
  bool keyboard_protocol = false;     // the protocol's flags came
  bool fenced = false;                // the device attributes came: nothing more to read
};

// Asks the terminal where its cursor is (ESC [ 6 n), and what asks names,
// then ESC [ c as a fence, on write_fd, and reads the replies from read_fd
// through decoder until the fence or the timeout of the clock. Keys that
// come first go to keys (dropped when null); the PC keys that the terminal
// reports raise their requests on flags (when given).
CursorQueryResult QueryCursor(int write_fd, int read_fd, KeyDecoder& decoder, const QueryAsks& asks,
                              std::deque<PcKey>* keys, SignalFlags* flags, Millis timeout, HostClock& clock);

}  // namespace lapscope
