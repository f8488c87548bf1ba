#include "console/printer_copy.h"

#include "errors/run_time_error.h"

namespace lapscope {

void PrinterCopy::Toggle() {
  if (on_ && job_ && printer_ != nullptr) printer_->EndJob();
  on_ = !on_;
  job_ = false;
}

void PrinterCopy::Put(std::uint8_t b) {
  if (b == 13 || b == 10) {
    LineEnd();
  } else if (b != 0) {
    const char c = static_cast<char>(b);
    Send(std::string_view(&c, 1));
  }
}

void PrinterCopy::PutRun(std::string_view run) { Send(run); }

void PrinterCopy::Send(std::string_view bytes) {
  PrinterState state = PrinterState::NotReady;
  if (printer_ != nullptr) {
    state = job_ ? PrinterState::Ready : printer_->BeginJob();
    job_ = state == PrinterState::Ready;
    if (job_) state = printer_->Write(bytes);
  }
  if (state == PrinterState::Ready) return;
  // The copy is off before the error leaves: the handler's own screen is
  // not sent to the printer that failed.
  on_ = job_ = false;
  RaiseError(state == PrinterState::Fault ? ErrorCode::DeviceFault : ErrorCode::DeviceTimeout);
}

void PrinterCopy::Push() {
  if (job_ && printer_ != nullptr) printer_->Push();
}

void PrinterCopy::End() {
  if (printer_ != nullptr) printer_->Finish();
  job_ = false;
}

}  // namespace lapscope
