#include "app/shell_hint.h"

#include <new>

#include "app/command_tail.h"
#include "app/terminal_text.h"

namespace lapscope {

std::optional<std::string> ShellHint(FileLayer& files, std::string_view joined_arguments,
                                     std::string_view command_tail, bool utf8) {
  if (RunModeOf(command_tail) != RunMode::OneShot || IsHelpKeyword(command_tail)) return std::nullopt;
  // The run is over and its exit status stands: a hint that cannot be made
  // is none.
  try {
    if (files.Reaches(command_tail, joined_arguments)) return std::nullopt;
    const std::optional<std::string> dos = files.DosPathOf(joined_arguments);
    if (!dos) return std::nullopt;
    return "lapscope: " + HostTextForTerminal(joined_arguments, utf8) + " is " +
           Cp437TextForTerminal(*dos, utf8) + "\n";
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace lapscope
