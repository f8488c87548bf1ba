// The renderer on long output: a burst of scrolled rows between two frames,
// as a directory listing of many entries gives it.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "host/cell_grid.h"
#include "host/tty/renderer.h"

namespace lapscope {
namespace {

void FillRow(CellGrid& grid, int row, int seed) {
  for (int col = 1; col <= grid.Width(); ++col) {
    grid.At(row, col) = Cell{static_cast<std::uint8_t>(0x20 + (seed * 7 + col) % 0xDF), kConsoleColour};
  }
}

// range(0): rows scrolled in per frame (up to 24 replayed as scrolls, more
// repainted); range(1): 1 for UTF-8 glyphs.
void BM_ScrolledBurst(benchmark::State& state) {
  const int rows_per_frame = static_cast<int>(state.range(0));
  CellGrid grid(80, 25);
  RenderSetup setup;
  setup.utf8 = state.range(1) != 0;
  setup.size = {40, 80};
  setup.window = PlaceAtStart(setup.size, 80, 40).window;
  Renderer renderer(setup);
  renderer.Frame(grid, {25, 1});
  int seed = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < rows_per_frame; ++i) {
      grid.ScrollRegionUp();
      FillRow(grid, 24, ++seed);
    }
    const std::string frame = renderer.Frame(grid, {24, 1});
    bytes += frame.size();
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetItemsProcessed(state.iterations() * rows_per_frame);
  state.counters["bytes_per_row"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations() * rows_per_frame));
}
BENCHMARK(BM_ScrolledBurst)->ArgsProduct({{1, 8, 24, 100}, {0, 1}});

// A frame of an unchanged grid: what every key wait costs.
void BM_UnchangedFrame(benchmark::State& state) {
  CellGrid grid(80, 25);
  for (int row = 1; row <= 24; ++row) FillRow(grid, row, row);
  RenderSetup setup;
  setup.size = {25, 80};
  Renderer renderer(setup);
  renderer.Frame(grid, {1, 1});
  for (auto _ : state) {
    benchmark::DoNotOptimize(renderer.Frame(grid, {1, 1}));
  }
}
BENCHMARK(BM_UnchangedFrame);

}  // namespace
}  // namespace lapscope

BENCHMARK_MAIN();
