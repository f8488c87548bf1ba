// What HostNames keeps (each folder's index, the answers of the stats of
// spellings, that a folder tells spellings apart, the walk to the working
// directory) against a fresh full index of the same tree after every step
// of random sequences of creates, renames, removals, case variants, alias
// shifts and changes within one clock tick, across several folders and the
// working directory's ancestors.
//
// The folders of the tree tell stamps of whole seconds from a clock of the
// test's own, so that two changes within one tick leave a folder's stamps
// as they were, as a real file system's coarse clock does now and then.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "files/dir_index.h"
#include "files/host_names.h"
#include "host/posix/posix_files.h"
#include "host/testing/faulty_files.h"
#include "host/testing/posix_test_support.h"
#include "host/testing/scoped_temp_dir.h"

namespace lapscope {
namespace {

namespace fs = std::filesystem;

// The host's files, but the folders of the tree stamped by the test's clock:
// a change at time t stamps its folder with t's whole second.
class TickedFiles : public FaultyFiles {
 public:
  explicit TickedFiles(HostFiles& base) : FaultyFiles(base), base_(base) {}

  // The folder at path changed now.
  void Changed(const fs::path& path) {
    HostStat st;
    if (!base_.StatPath(path.string(), st).ok()) return;
    stamps_[{st.dev, st.ino}] = HostTime{now->sec, 0};
  }
  void Advance(std::int64_t nanos) {
    std::int64_t n = now->nsec + nanos;
    now = HostTime{now->sec + n / 1'000'000'000, n % 1'000'000'000};
  }

  HostStatus Stat(int fd, HostStat& st) override { return Stamped(FaultyFiles::Stat(fd, st), st); }
  HostStatus StatPath(std::string_view path, HostStat& st) override {
    return Stamped(FaultyFiles::StatPath(path, st), st);
  }

 private:
  HostStatus Stamped(HostStatus r, HostStat& st) {
    if (!r.ok()) return r;
    auto it = stamps_.find({st.dev, st.ino});
    if (it != stamps_.end()) st.mtime = st.ctime = it->second;
    return r;
  }

  HostFiles& base_;
  std::map<std::pair<std::uint64_t, std::uint64_t>, HostTime> stamps_;
};

// A full index of a folder, read now.
DirIndex FullIndexOf(PosixFiles& posix, const fs::path& dir) {
  int fd = -1;
  EXPECT_EQ(posix.OpenDir(dir.string(), fd), HostFailure::None) << dir;
  std::vector<HostDirEntry> entries;
  std::vector<HostShortName> short_names;
  EXPECT_EQ(posix.ReadDir(fd, entries, short_names), HostFailure::None) << dir;
  posix.Close(fd);
  return DirIndex(std::move(entries), true);
}

// The working directory's DOS form by full indices from the host's root,
// as the walk must give it: "\" and the directory itself as the root past
// the longest form.
std::string FullDosFormOf(PosixFiles& posix, const fs::path& cwd) {
  std::string form;
  fs::path at = "/";
  for (const fs::path& part : cwd.relative_path()) {
    const DirIndex index = FullIndexOf(posix, at);  // the entry lives in it
    const DirEntry* entry = index.FindHost(part.string());
    EXPECT_NE(entry, nullptr) << at << " " << part;
    if (entry == nullptr) return {};
    form += "\\" + entry->dos_name;
    at /= part;
  }
  return form.size() > kMaxCurrentDirectory || form.empty() ? "\\" : form;
}

class HostNamesModelTest : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.empty());
    saved_ = fs::current_path();
    files_.now = HostTime{posix_.Now().sec + 1000, 0};
    for (const char* d : {"a", "a/b", "a/b/d", "c"}) {
      fs::create_directory(root_ / d);
    }
    folders_ = {
        {"root", root_}, {"a", root_ / "a"}, {"b", root_ / "a/b"}, {"d", root_ / "a/b/d"}, {"c", root_ / "c"}};
    for (const auto& [key, path] : folders_) files_.Changed(path);
    fs::current_path(folders_["b"]);
  }
  void TearDown() override { fs::current_path(saved_); }

  // The folders by their role; their paths follow the renames.
  fs::path& Folder(const std::string& key) { return folders_[key]; }
  void Moved(const fs::path& from, const fs::path& to) {
    for (auto& [key, path] : folders_) {
      const std::string p = path.string();
      const std::string f = from.string();
      if (p == f || p.starts_with(f + "/")) path = to.string() + p.substr(f.size());
    }
  }

  // One change of the tree, chosen by the random numbers.
  void Step(std::mt19937& rng) {
    static const char* const kFiles[] = {"t1.trk",
                                         "T1.TRK",
                                         "T1.trk",
                                         "t1.TRK",
                                         "tr.trk",
                                         "TR.TRK",
                                         "x",
                                         "X",
                                         "track one.trk",
                                         "Track One.trk",
                                         "longname1.trk",
                                         "LONGNAME1.TRK",
                                         "longna~1.trk",
                                         "longname2.trk",
                                         "monza.trk",
                                         "Monza.trk",
                                         "results.txt",
                                         "RESULTS.TXT",
                                         ".hidden",
                                         "a",
                                         "A"};
    static const char* const kFolderNames[] = {"a", "A", "aa", "alpha dir", "ALPHA", "b", "B", "bee folder"};
    static const char* const kHome[] = {"root", "a", "b", "d", "c"};
    auto pick = [&](auto& list) {
      return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(rng)];
    };
    const std::string home = pick(kHome);
    const fs::path dir = Folder(home);
    std::error_code ec;
    switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
      case 0:
      case 1:
      case 2: {  // a file created: a new name, a case variant, an alias shifted
        const fs::path p = dir / pick(kFiles);
        if (fs::exists(p, ec)) return;
        testing::WriteFile(p.string(), "x");
        files_.Changed(dir);
        break;
      }
      case 3: {  // a file removed
        std::vector<fs::path> present;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
          if (e.is_regular_file()) present.push_back(e.path());
        }
        if (present.empty()) return;
        fs::remove(present[std::uniform_int_distribution<std::size_t>(0, present.size() - 1)(rng)], ec);
        files_.Changed(dir);
        break;
      }
      case 4: {  // a file renamed, here or into another folder
        std::vector<fs::path> present;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
          if (e.is_regular_file()) present.push_back(e.path());
        }
        if (present.empty()) return;
        const fs::path to_dir = Folder(pick(kHome));
        const fs::path to = to_dir / pick(kFiles);
        if (fs::exists(to, ec)) return;
        fs::rename(present[std::uniform_int_distribution<std::size_t>(0, present.size() - 1)(rng)], to, ec);
        files_.Changed(dir);
        files_.Changed(to_dir);
        break;
      }
      case 5:
      case 6: {  // a folder on the way renamed (a, b, d, c), its name's case or alias shifted
        const std::string key = pick(kHome);
        if (key == "root") return;
        const fs::path from = Folder(key);
        const fs::path to = from.parent_path() / pick(kFolderNames);
        if (fs::exists(to, ec)) return;
        fs::rename(from, to, ec);
        if (ec) return;
        Moved(from, to);
        files_.Changed(to.parent_path());
        files_.Changed(to);
        break;
      }
      case 7: {  // a folder made beside one on the way: a spelling that may sort first
        const fs::path p = Folder(pick(kHome)).parent_path() / pick(kFolderNames);
        if (!p.string().starts_with(root_.string()) || fs::exists(p, ec)) return;
        fs::create_directory(p, ec);
        files_.Changed(p.parent_path());
        files_.Changed(p);
        break;
      }
      case 8: {  // the working directory moved into another folder and back
        const fs::path from = Folder("b");
        const fs::path to_dir = Folder(from.parent_path() == Folder("c") ? "a" : "c");
        const fs::path to = to_dir / from.filename();
        if (fs::exists(to, ec)) return;
        fs::rename(from, to, ec);
        if (ec) return;
        Moved(from, to);
        files_.Changed(from.parent_path());
        files_.Changed(to_dir);
        files_.Changed(to);
        break;
      }
      default:  // time passes: what was learnt within the tick of a change may now be kept
        files_.Advance(3'000'000'000);
        return;
    }
    // Most changes come within the tick of the one before; some a little later.
    files_.Advance(std::uniform_int_distribution<std::int64_t>(0, 1)(rng) * 700'000'000);
  }

  // Every answer of names against a fresh full index of the tree.
  void ExpectTheFullIndexsAnswers(HostNames& names, std::mt19937& rng, int step) {
    SCOPED_TRACE("step " + std::to_string(step));
    names.TakeWorkingDirectory();
    ASSERT_TRUE(names.CurrentDirectory());
    EXPECT_EQ(*names.CurrentDirectory(), FullDosFormOf(posix_, fs::current_path()));
    std::vector<std::string> keys = {"b", "c", "d", "a", "root"};
    std::shuffle(keys.begin(), keys.end(), rng);
    for (const std::string& key : keys) {
      const fs::path dir = Folder(key);
      SCOPED_TRACE(dir.string());
      const DirIndex full = FullIndexOf(posix_, dir);
      int fd = -1;
      bool kept = key == "b";
      if (kept) {
        ASSERT_EQ(names.CurrentDescriptor(fd), HostFailure::None);
      } else {
        ASSERT_EQ(posix_.OpenDir(dir.string(), fd), HostFailure::None);
      }
      if (std::bernoulli_distribution(0.3)(rng)) {
        const DirIndex* index = nullptr;
        ASSERT_EQ(names.Get(fd, index), HostFailure::None);
        std::map<std::string, std::string> got;
        std::map<std::string, std::string> want;
        for (const DirEntry& e : index->entries()) got[e.host_name] = e.dos_name;
        for (const DirEntry& e : full.entries()) want[e.host_name] = e.dos_name;
        EXPECT_EQ(got, want) << "the listing";
      }
      std::vector<std::string> asked = {"NOBODY.TRK",   "T1.TRK",       "TR.TRK",      "X",
                                        "MONZA.TRK",    "RESULTS.TXT",  "A",           "B",
                                        "LONGNA~1.TRK", "LONGNA~2.TRK", "TRACKO~1.TRK"};
      for (const DirEntry& e : full.entries()) {
        if (!e.dot_entry && !e.dos_name.empty()) asked.push_back(e.dos_name);
      }
      std::shuffle(asked.begin(), asked.end(), rng);
      for (const std::string& dos : asked) {
        DirIndexCache::Found found;
        ASSERT_EQ(names.Find(fd, dos, found), HostFailure::None) << dos;
        const DirEntry* want = full.FindDos(dos);
        EXPECT_EQ(found.found, want != nullptr) << dos << " found " << found.host_name;
        if (found.found && want != nullptr) {
          EXPECT_EQ(found.host_name, want->host_name) << dos;
        }
      }
      if (!kept) posix_.Close(fd);
    }
  }

  testing::ScopedTempDir temp_{"nm", "/tmp"};
  fs::path root_ = temp_.path();
  fs::path saved_;
  PosixFiles posix_;
  TickedFiles files_{posix_};
  std::map<std::string, fs::path> folders_;
};

TEST_P(HostNamesModelTest, EveryAnswerIsTheFullIndexsAfterEveryStep) {
  std::mt19937 rng(GetParam());
  HostNames names(files_, true);
  for (int step = 0; step < 150 && !HasFailure(); ++step) {
    Step(rng);
    ExpectTheFullIndexsAnswers(names, rng, step);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, HostNamesModelTest, ::testing::Range(1u, 9u));

}  // namespace
}  // namespace lapscope
