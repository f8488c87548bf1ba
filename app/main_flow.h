#pragma once
// The main flow: the program's one thread of control, a loop over sections
// with the line labels 10 to 90. Each section returns the label of the next.
// The loop is the one place where run-time errors are caught: an error goes
// to the error trap (section 70) or to the fatal report and the end.

#include <cstdint>
#include <functional>
#include <string>

#include "app/command_tail.h"
#include "app/screens.h"
#include "app/track_probe.h"
#include "console/console.h"
#include "errors/end_program.h"
#include "errors/error_state.h"
#include "files/file_layer.h"

namespace lapscope {

// The line labels of the sections.
enum class Label : std::uint16_t {
  Start = 10,
  PromptCycle = 20,
  Version102 = 30,
  Version103 = 40,
  Version105 = 50,
  NotValid = 60,
  ErrorTrap = 70,
  Syntax = 80,
  Farewell = 90,
};

struct MainFlowParts {
  Console& console;
  FileLayer& files;
  ErrorState& errors;
  // CheckBreak, made before every step of the flow and in every pass of the
  // console's waits.
  std::function<void()> check_break;
  TerminalControl& terminal;
  SignalFlags& signals;
  HostClock& clock;
};

class MainFlow {
 public:
  MainFlow(const MainFlowParts& parts, std::string command_tail);

  // Runs from section 10 to the end of the program, every way out included.
  // Returns when the program is to exit with status 0.
  void Run();

 private:
  Label RunSection(Label label);
  Label Start();
  Label PromptCycle();
  Label Verdict(TrackVersion version);
  Label ErrorTrap();
  Label Syntax();
  void Farewell();
  Label AfterScreen() const;
  void ResetProgramState();

  MainFlowParts parts_;
  ProgramEnding ending_;
  std::string command_tail_;
  RunMode mode_;
  Screens screens_;
  std::string track_name_;  // TrackName
  std::string probe_byte_;  // ProbeByte
};

// The section of a verdict.
Label VerdictLabel(TrackVersion version);

}  // namespace lapscope
