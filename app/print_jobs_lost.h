#pragma once
// A notice for the shell's user after the run: print jobs of the printer
// copy that lp lost once they were ended (it failed, or did not finish in
// time), when no screen was left to tell it.

#include <optional>
#include <string>

namespace lapscope {

// "lapscope: 1 print job of the printer copy was lost (lp failed or did
// not finish)" and a line feed, for standard error; nothing for none.
std::optional<std::string> PrintJobsLostNotice(int lost_jobs);

}  // namespace lapscope
