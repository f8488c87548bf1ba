// The default printer's spooler, where the machine has none (as Wine here
// has none): no job can begin, which the console tells as a device timeout.
#include "host/win/win_printer.h"

#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

namespace lapscope {
namespace {

bool HasDefaultPrinter() {
  DWORD size = 0;
  GetDefaultPrinterW(nullptr, &size);
  return size != 0;
}

TEST(WinPrinterTest, WithoutADefaultPrinterNoJobBegins) {
  if (HasDefaultPrinter()) GTEST_SKIP() << "this machine has a default printer";
  WinPrinter printer;
  EXPECT_EQ(printer.BeginJob(), PrinterState::NotReady);
  EXPECT_EQ(printer.Write("x\r\n"), PrinterState::NotReady);
  printer.EndJob();
}

}  // namespace
}  // namespace lapscope
