// Looking up one DOS name in folders of growing size: the first lookup reads
// and indexes the folder; a repeated one must cost the same whatever the
// folder's size (one fstat and a hash).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "files/dir_index.h"
#include "host/posix/posix_files.h"

namespace lapscope {
namespace {

namespace fs = std::filesystem;

// One folder per size, made once, with names that need aliases as well.
const fs::path& FolderOf(int entries) {
  static std::map<int, fs::path> folders;
  auto it = folders.find(entries);
  if (it != folders.end()) return it->second;
  fs::path dir = fs::temp_directory_path() / ("dos_names_bench_" + std::to_string(entries));
  fs::remove_all(dir);
  fs::create_directory(dir);
  for (int i = 0; i < entries; ++i) {
    std::string name = (i % 2 ? "Sprint Track " : "track") + std::to_string(i) + ".trk";
    std::ofstream(dir / name).put('\x05');
  }
  // Past the clock tick of the last change, so that the index is trusted.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return folders.emplace(entries, dir).first->second;
}

// track0.trk is its own DOS name; the others of the folder get aliases.
constexpr const char* kWanted = "TRACK0.TRK";

void BM_FirstLookup(benchmark::State& state) {
  int entries = static_cast<int>(state.range(0));
  PosixFiles host;
  int dir = -1;
  host.OpenDir(FolderOf(entries).string(), dir);
  for (auto _ : state) {
    DirIndexCache cache(host, true);
    const DirIndex* index = nullptr;
    if (!cache.Get(dir, index).ok()) state.SkipWithError("readdir failed");
    benchmark::DoNotOptimize(index->FindDos(kWanted));
  }
  host.Close(dir);
}

void BM_RepeatedLookup(benchmark::State& state) {
  int entries = static_cast<int>(state.range(0));
  PosixFiles host;
  int dir = -1;
  host.OpenDir(FolderOf(entries).string(), dir);
  DirIndexCache cache(host, true);
  const DirIndex* index = nullptr;
  cache.Get(dir, index);
  for (auto _ : state) {
    cache.Get(dir, index);
    const DirEntry* entry = index->FindDos(kWanted);
    if (entry == nullptr) state.SkipWithError("name not found");
    benchmark::DoNotOptimize(entry);
  }
  host.Close(dir);
}

BENCHMARK(BM_FirstLookup)->Arg(10)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepeatedLookup)->Arg(10)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace lapscope

BENCHMARK_MAIN();
