#pragma once

#include <deque>
#include <optional>

#include "host/host_clock.h"
#include "host/key_decoder.h"
#include "host/key_source.h"
#include "host/signal_flags.h"

namespace lapscope {

// The answer to the cursor query.
struct CursorQueryResult {
  std::optional<int> row;  // the terminal's row and column of the cursor
  std::optional<int> col;
  std::optional<int> style;  // the cursor style (DECSCUSR value), when asked
  bool fenced = false;       // the device attributes came: nothing more to read
};

// Asks the terminal where its cursor is (ESC [ 6 n), with ask_style also
// its cursor style (DECRQSS), then ESC [ c as a fence, on write_fd, and
// reads the replies from read_fd through decoder until the fence or the
// timeout of the clock. Keys that come first go to keys (dropped when null),
// a Pause key raises the request on flags (when given).
CursorQueryResult QueryCursor(int write_fd, int read_fd, KeyDecoder& decoder, bool ask_style,
                              std::deque<PcKey>* keys, SignalFlags* flags, Millis timeout, HostClock& clock);

}  // namespace lapscope
