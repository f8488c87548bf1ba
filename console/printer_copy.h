#pragma once
// The printer copy that Ctrl+PrtSc switches: while it is on, every byte that
// PrintChar writes also goes to the printer, by the byte rules of a
// redirected standard output (13 and 10 as CR LF, 0 left out). One print job
// lasts from the first byte after the switch-on to the switch-off or the end
// of the run. A printer that is not ready raises "Device timeout", a failed
// one "Device fault", at the PrintChar that would write to it; either
// switches the copy off.

#include <cstdint>
#include <string>
#include <string_view>

#include "host/printer.h"

namespace lapscope {

class PrinterCopy {
 public:
  // printer may be null: no printer, never ready.
  explicit PrinterCopy(Printer* printer) : printer_(printer) {}

  bool on() const { return on_; }
  // On, or off (which ends the job).
  void Toggle();

  // The bytes of one PrintChar, of a run of printable bytes (32 to 255),
  // and of a line end. May raise DeviceTimeout or DeviceFault.
  void Put(std::uint8_t b);
  void PutRun(std::string_view run);
  void LineEnd() { Send("\r\n"); }

  // Before a wait: what waits for the printer is handed on.
  void Push();
  // The end of the run: the job ends and the printer finishes (nothing of
  // it outlives the run); the copy stays as it was.
  void End();

 private:
  void Send(std::string_view bytes);

  Printer* printer_;
  bool on_ = false;
  bool job_ = false;
};

}  // namespace lapscope
