#include "app/shell_hint.h"

#include <algorithm>
#include <new>

#include "app/command_tail.h"
#include "app/results_log.h"
#include "app/terminal_text.h"
#include "errors/error_codes.h"

namespace lapscope {
namespace {

bool IsTrackCheck(std::string_view command_tail) {
  return RunModeOf(command_tail) == RunMode::OneShot && !IsHelpKeyword(command_tail);
}

// Why no search finds a hidden file, in the words of its host's users.
const char* HiddenWhy(HiddenBy by) {
  return by == HiddenBy::Mark ? "lapscope finds no file with the hidden or system attribute"
                              : "lapscope finds no file whose name begins with a dot";
}

}  // namespace

std::optional<std::string> ShellHint(FileLayer& files, std::string_view joined_arguments,
                                     std::string_view command_tail, bool utf8) {
  if (!IsTrackCheck(command_tail)) return std::nullopt;
  // The run is over and its exit status stands: a hint that cannot be made
  // is none.
  try {
    if (files.Reaches(command_tail, joined_arguments)) return std::nullopt;
    const std::string shown_name = HostTextForTerminal(joined_arguments, utf8);
    if (const HiddenBy by = files.HiddenHostFile(joined_arguments); by != HiddenBy::None) {
      return "lapscope: " + shown_name + " is hidden: " + HiddenWhy(by) + "\n";
    }
    const std::optional<std::string> dos = files.DosPathOf(joined_arguments);
    if (!dos) return std::nullopt;
    // What the user copies back must be the path: a byte that the terminal
    // cannot show ("?", a wildcard) or a path past the command line's
    // limit would name another file, or none.
    const std::string shown_dos = Cp437TextForTerminal(*dos, utf8);
    const std::string typed_back = NormaliseCommandTail(CommandTailText(shown_dos, utf8));
    if (typed_back != *dos || !files.Reaches(typed_back, joined_arguments)) return std::nullopt;
    return "lapscope: " + shown_name + " is " + shown_dos + "\n";
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<std::string> LogHint(FileLayer& files, std::string_view command_tail, bool utf8) {
  if (!IsTrackCheck(command_tail)) return std::nullopt;
  try {
    const std::optional<FileLayer::Failure> failure = files.FailureOf(kLogChannel);
    if (!failure) return std::nullopt;
    // The one other file open then is the track: the log under another
    // name (a link), which is never appended to while it is read.
    const std::string reason = failure->number == Number(ErrorCode::FileAlreadyOpen)
                                   ? "it is the track file itself"
                                   : HostTextForTerminal(failure->reason, utf8);
    return "lapscope: the results log " + HostTextForTerminal(failure->file, utf8) +
           " could not be written: " + reason + "\n";
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<std::string> SeveralFilesHint(FileLayer& files, const std::vector<std::string>& arguments,
                                            std::string_view command_tail, std::string_view loop) {
  if (arguments.size() < 2 || !IsTrackCheck(command_tail)) return std::nullopt;
  try {
    const bool all_files = std::all_of(arguments.begin(), arguments.end(), [&](const std::string& argument) {
      return files.NamesHostFile(argument);
    });
    if (!all_files) return std::nullopt;
    return "lapscope: " + std::to_string(arguments.size()) +
           " files were named, and lapscope checks one track at a time: " + std::string(loop) + "\n";
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace lapscope
