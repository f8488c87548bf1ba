#pragma once
// The standard printer on Windows: the user's default printer, through its
// spooler. One print job from BeginJob to EndJob (StartDocPrinterW with the
// data type of plain text, WritePrinter), so that a switch-on to a
// switch-off prints as one document. No default printer: not ready.

#include <windows.h>

#include "host/printer.h"

namespace lapscope {

class WinPrinter final : public Printer {
 public:
  WinPrinter() = default;
  ~WinPrinter() override { EndJob(); }
  WinPrinter(const WinPrinter&) = delete;
  WinPrinter& operator=(const WinPrinter&) = delete;

  PrinterState BeginJob() override;
  PrinterState Write(std::string_view bytes) override;
  void Push() override {}
  void EndJob() override;
  // The spooler holds what it was given once the job ends: nothing of the
  // program's runs on.
  void Finish() override { EndJob(); }
  // A job that fails in the spooler after its end is the spooler's to tell.
  int lost_jobs() const override { return 0; }

 private:
  HANDLE printer_ = nullptr;
  bool in_page_ = false;
};

}  // namespace lapscope
