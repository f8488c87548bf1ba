#pragma once
// The screen and keyboard as the end of the program and the Break check use
// them: writing past the console's print rules, taking and discarding keys,
// waiting for one. The console implements it; main() hands the console in.

#include <optional>
#include <string_view>

#include "host/key_source.h"

namespace lapscope {

class ErrorConsole {
 public:
  virtual ~ErrorConsole() = default;

  // Writes bytes straight to standard output (the fatal report, "*Break*",
  // the closing line), bypassing the print rules; they show at once.
  virtual void WriteStraight(std::string_view bytes) = 0;
  // The oldest waiting key, never blocking.
  virtual std::optional<PcKey> TakeKey() = 0;
  // True once no key can come any more: the end of a redirected input, or a
  // keyboard whose terminal hung up.
  virtual bool InputEnded() = 0;
  // Shows what was written, then sleeps until a key may be waiting or a
  // signal arrived. May return without a key.
  virtual void WaitForKey() = 0;
  virtual void DiscardKeys() = 0;
  // Shows what was written now.
  virtual void Flush() = 0;
  // True when both the keyboard and the screen are the console: neither
  // standard stream is redirected.
  virtual bool KeyboardAndScreen() const = 0;
  // Ctrl+PrtSc, acted on by the Break check: the printer copy on or off.
  virtual void TogglePrinterCopy() = 0;
  // The console's end rules; a last frame. The terminal itself is given back
  // by TerminalControl afterwards.
  virtual void Finish() = 0;
};

}  // namespace lapscope
