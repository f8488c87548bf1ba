/*
 * Compares the whole notice, line feed included, at the counts where its wording changes.
 */
#include "app/print_jobs_lost.h"

#include <gtest/gtest.h>

namespace lapscope {
namespace {

TEST(PrintJobsLostNotice, OneLineForTheJobsLostNoneForNone) {
  const struct {
    // For 0 the optional must hold nothing; an empty string would not compare equal.
    int lost;
    std::optional<std::string> notice;
  } cases[] = {
      {0, std::nullopt},
      {1, "lapscope: 1 print job of the printer copy was lost (lp failed or did not finish)\n"},
      {2, "lapscope: 2 print jobs of the printer copy were lost (lp failed or did not finish)\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintJobsLostNotice(c.lost), c.notice) << c.lost;
}

}  // namespace
}  // namespace lapscope
