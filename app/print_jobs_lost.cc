/*
 * Words the notice so that noun and verb agree with the count.
 */
#include "app/print_jobs_lost.h"

namespace lapscope {

std::optional<std::string> PrintJobsLostNotice(int lost_jobs) {
  // A negative count is treated as none, so no minus sign can appear.
  if (lost_jobs <= 0) return std::nullopt;
  const bool one = lost_jobs == 1;
  return "lapscope: " + std::to_string(lost_jobs) + (one ? " print job" : " print jobs") +
         " of the printer copy " + (one ? "was" : "were") + " lost (lp failed or did not finish)\n";
}

}  // namespace lapscope
