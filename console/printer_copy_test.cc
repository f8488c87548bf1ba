#include "console/printer_copy.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/testing/console_rig.h"
#include "errors/run_time_error.h"

namespace lapscope {
namespace {

struct PrinterRig {
  explicit PrinterRig(ConsoleSetup setup = ScreenSetup()) : rig(WithPrinter(setup, printer)) {}
  static ConsoleSetup WithPrinter(ConsoleSetup setup, FakePrinter& printer) {
    setup.printer = &printer;
    return setup;
  }
  // The number of the run-time error that f raised; 0 when none.
  int ErrorOf(const std::function<void(Console&)>& f) {
    try {
      f(rig.console);
    } catch (const RunTimeError& error) {
      return error.number();
    }
    return 0;
  }
  FakePrinter printer;  // before the console, which holds it
  ConsoleRig rig;
};

// What each way of printing sends to the printer: every byte that PrintChar
// writes, by the stream's rules (CR LF line ends, no NUL), the fast path of
// printable bytes, the runs of PrintText and the line end of PrintLine too,
// on both routes alike.
TEST(PrinterCopy, EveryBytePrintCharWritesGoesToThePrinter) {
  const struct {
    const char* name;
    std::function<void(Console&)> print;
    std::string printed;
  } cases[] = {
      {"PrintChar of printable bytes",
       [](Console& c) {
         for (char b : std::string("AB\xe9")) c.PrintChar(static_cast<std::uint8_t>(b));
       },
       "AB\xe9"},
      {"line ends",
       [](Console& c) {
         c.PrintChar(13);
         c.PrintChar(10);
       },
       "\r\n\r\n"},
      {"NUL left out, other controls as they are",
       [](Console& c) {
         for (int b : {0, 7, 9, 12, 27, 28}) c.PrintChar(static_cast<std::uint8_t>(b));
       },
       "\a\t\f\x1b\x1c"},
      {"PrintText", [](Console& c) { c.PrintText("Current track file: "); }, "Current track file: "},
      {"PrintLine", [](Console& c) { c.PrintLine("GENTLEMEN, START YOUR ENGINES!"); },
       "GENTLEMEN, START YOUR ENGINES!\r\n"},
      {"fit rule's line end",
       [](Console& c) {
         c.PrintText(std::string(70, '.'));
         c.PrintText("A TEXT LONGER THAN TEN");
       },
       std::string(70, '.') + "\r\nA TEXT LONGER THAN TEN"},
      {"a text with controls", [](Console& c) { c.PrintLine("A\tB\rC"); }, "A\tB\r\nC\r\n"},
  };
  for (const ConsoleSetup& setup : {ScreenSetup(), StreamSetup()}) {
    for (const auto& c : cases) {
      PrinterRig p(setup);
      p.rig.console.TogglePrinterCopy();
      c.print(p.rig.console);
      ASSERT_EQ(p.printer.jobs.size(), 1u) << c.name;
      EXPECT_EQ(p.printer.jobs[0], c.printed) << c.name;
    }
  }
}

TEST(PrinterCopy, OneJobFromSwitchOnToSwitchOffOrTheEnd) {
  PrinterRig p;
  Console& console = p.rig.console;
  console.PrintText("BEFORE");
  console.TogglePrinterCopy();
  // No job until a byte is written.
  EXPECT_TRUE(p.printer.jobs.empty());
  console.PrintText("ONE");
  console.PrintLine(" JOB");
  console.TogglePrinterCopy();
  console.PrintText("BETWEEN");
  console.TogglePrinterCopy();
  console.PrintText("TWO");
  console.WaitForKey();
  EXPECT_EQ(p.printer.pushes, 1);  // before the wait
  console.Finish();
  EXPECT_EQ(p.printer.jobs, (std::vector<std::string>{"ONE JOB\r\n", "TWO"}));
  EXPECT_EQ(p.printer.ended, 2);
  // The screen shows all of it.
  EXPECT_EQ(p.rig.Row(1), "BEFOREONE JOB");
}

// The end of the run finishes the printer once, whatever the copy did: so
// what it still runs for the jobs that ended goes too, also where the copy
// is off or never had a job.
TEST(PrinterCopy, TheEndFinishesThePrinterWhateverTheCopyDid) {
  const struct {
    const char* name;
    std::function<void(Console&)> before;
    int ended;
  } cases[] = {
      {"never switched on", [](Console&) {}, 0},
      {"on, no byte yet", [](Console& c) { c.TogglePrinterCopy(); }, 0},
      {"a job open",
       [](Console& c) {
         c.TogglePrinterCopy();
         c.PrintText("OPEN");
       },
       1},
      {"a job switched off",
       [](Console& c) {
         c.TogglePrinterCopy();
         c.PrintText("DONE");
         c.TogglePrinterCopy();
       },
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrinterRig p;
    c.before(p.rig.console);
    p.rig.console.Finish();
    EXPECT_EQ(p.printer.finishes, 1);
    EXPECT_EQ(p.printer.ended, c.ended);
  }
}

// A printer that cannot take the copy: "Device timeout" where it is not
// ready, "Device fault" where the job failed; raised at the PrintChar that
// would write to it, after the screen got the byte, and the copy is off.
TEST(PrinterCopy, APrinterThatFailsRaisesAndSwitchesTheCopyOff) {
  const struct {
    const char* name;
    PrinterState begin;
    PrinterState write;
    int error;
  } cases[] = {
      {"not ready at the start of the job", PrinterState::NotReady, PrinterState::Ready, 24},
      {"not ready at its first bytes", PrinterState::Ready, PrinterState::NotReady, 24},
      {"failed during the job", PrinterState::Ready, PrinterState::Fault, 25},
  };
  for (const auto& c : cases) {
    PrinterRig p;
    p.printer.begin = c.begin;
    p.printer.write = c.write;
    p.rig.console.TogglePrinterCopy();
    EXPECT_EQ(p.ErrorOf([](Console& console) { console.PrintChar('X'); }), c.error) << c.name;
    EXPECT_FALSE(p.rig.console.PrinterCopyOn()) << c.name;
    EXPECT_EQ(p.rig.Row(1), "X") << c.name;
    // Off: the next output raises nothing.
    EXPECT_EQ(p.ErrorOf([](Console& console) { console.PrintLine("NOT FOUND"); }), 0) << c.name;
  }
}

TEST(PrinterCopy, WithoutAPrinterTheCopyIsNeverReady) {
  ConsoleRig rig;
  rig.console.TogglePrinterCopy();
  int error = 0;
  try {
    rig.console.PrintText("X");
  } catch (const RunTimeError& e) {
    error = e.number();
  }
  EXPECT_EQ(error, 24);
}

}  // namespace
}  // namespace lapscope
