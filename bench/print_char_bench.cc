// Throughput of the console's output path: PrintChar byte by byte and
// PrintText by the fit rule, on both routes, for the text of a long
// directory listing (line ends, scrolling). Rendering is not measured: the
// display only counts frames.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "console/testing/console_rig.h"

namespace lapscope {
namespace {

// Entries as a listing prints them: name, size, date, and a line end now
// and then, so the screen scrolls all the time.
std::vector<std::string> ListingTexts() {
  std::vector<std::string> texts;
  for (int i = 0; i < 4000; ++i) {
    std::string entry = "TRK" + std::to_string(i);
    entry.resize(8, ' ');
    entry += " TRK " + std::to_string(1000 + i * 7) + " 01-02-94  ";
    texts.push_back(entry);
  }
  return texts;
}

ConsoleSetup SetupFor(const benchmark::State& state) {
  return state.range(0) == 0 ? ScreenSetup() : StreamSetup();
}

void BM_PrintChar(benchmark::State& state) {
  const std::vector<std::string> texts = ListingTexts();
  ConsoleRig rig(SetupFor(state));
  rig.display.frame_due = true;
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      for (const char c : texts[i]) rig.console.PrintChar(static_cast<std::uint8_t>(c));
      if (i % 3 == 2) rig.console.PrintChar(13);
      bytes += texts[i].size();
    }
    rig.out.bytes.clear();
  }
  benchmark::DoNotOptimize(rig.console.GetCursor());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_PrintText(benchmark::State& state) {
  const std::vector<std::string> texts = ListingTexts();
  ConsoleRig rig(SetupFor(state));
  rig.display.frame_due = true;
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (i % 3 == 2) {
        rig.console.PrintLine(texts[i]);
      } else {
        rig.console.PrintText(texts[i]);
      }
      bytes += texts[i].size();
    }
    rig.out.bytes.clear();
  }
  benchmark::DoNotOptimize(rig.console.GetCursor());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

BENCHMARK(BM_PrintChar)->Arg(0)->Arg(1)->ArgName("stream");
BENCHMARK(BM_PrintText)->Arg(0)->Arg(1)->ArgName("stream");

}  // namespace
}  // namespace lapscope

BENCHMARK_MAIN();
