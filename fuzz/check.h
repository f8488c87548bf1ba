#pragma once
// The one check of the fuzz targets: a promise broken aborts, which libFuzzer
// reports with the input that broke it, and the replay of the seeds as a
// failed test.

#include <cstdlib>

namespace lapscope_fuzz {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace lapscope_fuzz
