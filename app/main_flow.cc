/*
 * Drives a run as a loop over sections: RunSection does the work of one label and returns the
 * next. Run catches whatever a section throws and either goes on in the error trap or ends the
 * program. The sections share the track name, the probe byte and the error state, so the order in
 * which these are set and cleared decides what the trap can show.
 */
#include "app/main_flow.h"

#include <new>
#include <optional>

#include "app/results_log.h"
#include "console/line_editor.h"
#include "errors/run_time_error.h"

namespace lapscope {
namespace {

// Three spellings only; "qUIT" is taken as a track name.
bool IsQuitWord(std::string_view line) { return line == "QUIT" || line == "Quit" || line == "quit"; }

// The way back from VerdictLabel. RunSection calls it for the four verdict labels only, so the
// default stands for section 60.
TrackVersion VersionOf(Label label) {
  switch (label) {
    case Label::Version102: return TrackVersion::V102;
    case Label::Version103: return TrackVersion::V103;
    case Label::Version105: return TrackVersion::V105;
    default: return TrackVersion::NotValid;
  }
}

}  // namespace

Label VerdictLabel(TrackVersion version) {
  switch (version) {
    case TrackVersion::V102: return Label::Version102;
    case TrackVersion::V103: return Label::Version103;
    case TrackVersion::V105: return Label::Version105;
    case TrackVersion::NotValid: break;
  }
  return Label::NotValid;
}

// The mode is read from the member, as the parameter has been moved from by then; this relies on
// command_tail_ being declared before mode_. The closing function holds a reference to the file
// layer itself, not to the parts argument, which is gone after construction.
MainFlow::MainFlow(const MainFlowParts& parts, std::string command_tail)
    : parts_(parts),
      ending_{parts.errors,  parts.console, parts.terminal,
              parts.signals, parts.clock,   [&files = parts.files] { return files.CloseNext(); }},
      command_tail_(std::move(command_tail)),
      mode_(RunModeOf(command_tail_)),
      screens_(parts.console, mode_, parts_.check_break) {
  parts_.console.SetCheckBreak(parts_.check_break);
}

void MainFlow::Run() {
  Label label = Label::Start;
  for (;;) {
    std::optional<RunTimeError> failure;
    try {
      label = RunSection(label);
      if (label == Label::Farewell) {
        Farewell();
        EndProgram(ending_);
        return;
      }
      continue;
    } catch (const RunTimeError& error) {
      failure = error;
    } catch (const std::bad_alloc&) {
      // Text storage ran out: the step fails like any other.
      failure = RunTimeError(Number(ErrorCode::OutOfStringSpace), LocationOf(RaisePlace::Here()));
    } catch (const ProgramEnd& end) {
      if (end.kind == ProgramEnd::Kind::Break) {
        BreakProgram(ending_);
      } else {
        EndProgram(ending_);
      }
      return;
    }
    const auto line = static_cast<std::uint16_t>(label);
    if (TakeError(parts_.errors, *failure, line) == ErrorRoute::Handler) {
      label = Label::ErrorTrap;
      continue;
    }
    FailProgram(ending_, *failure, line);
    return;
  }
}

// Runs the section of the label; the farewell is left to the loop, so that
// the label stays 90 while it runs.
Label MainFlow::RunSection(Label label) {
  switch (label) {
    case Label::Start: return Start();
    case Label::PromptCycle: return PromptCycle();
    case Label::Version102:
    case Label::Version103:
    case Label::Version105:
    case Label::NotValid: return Verdict(VersionOf(label));
    case Label::ErrorTrap: return ErrorTrap();
    case Label::Syntax: return Syntax();
    case Label::Farewell: break;
  }
  return Label::Farewell;
}

Label MainFlow::Start() {
  parts_.check_break();
  SetErrorHandler(parts_.errors);
  parts_.check_break();
  if (mode_ == RunMode::Interactive) return Label::PromptCycle;
  parts_.check_break();
  if (IsHelpKeyword(command_tail_)) return Label::Syntax;
  parts_.check_break();
  // Set before the probe, so that the not-found screen has the name if the probe fails.
  track_name_ = command_tail_;
  return VerdictLabel(ProbeTrack(parts_.files, track_name_, probe_byte_, parts_.check_break));
}

void MainFlow::ResetProgramState() {
  parts_.check_break();
  // Closing can fail, as it writes out the pending record. The name is cleared only afterwards, so
  // the trap then shows the previous track.
  parts_.files.CloseAll();
  parts_.check_break();
  track_name_.clear();
  probe_byte_.clear();
  parts_.check_break();
  ClearErrorState(parts_.errors);
}

Label MainFlow::PromptCycle() {
  screens_.Clear();
  ResetProgramState();
  parts_.check_break();
  SetErrorHandler(parts_.errors);
  screens_.PromptScreen();
  parts_.check_break();
  // If reading fails, the name stays empty from the reset above.
  track_name_ = ReadInputLine(parts_.console, parts_.check_break);
  parts_.check_break();
  if (IsQuitWord(track_name_)) return Label::Farewell;
  return VerdictLabel(ProbeTrack(parts_.files, track_name_, probe_byte_, parts_.check_break));
}

Label MainFlow::Verdict(TrackVersion version) {
  screens_.VerdictScreenHead(track_name_, version);
  // An error here skips the rest of the screen: the trap's screen follows the verdict head.
  AppendRecord(parts_.files, track_name_, version, parts_.check_break);
  screens_.VerdictScreenTail();
  return AfterScreen();
}

Label MainFlow::ErrorTrap() {
  screens_.NotFoundScreen(track_name_);
  return AfterScreen();
}

Label MainFlow::Syntax() {
  screens_.SyntaxScreen();
  return AfterScreen();
}

void MainFlow::Farewell() { screens_.Farewell(); }

Label MainFlow::AfterScreen() const {
  return mode_ == RunMode::Interactive ? Label::PromptCycle : Label::Farewell;
}

}  // namespace lapscope
