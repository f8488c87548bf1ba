#include "host/posix/lp_printer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/posix/posix_clock.h"
#include "host/testing/fake_clock.h"
#include "host/testing/fakes.h"
#include "host/testing/poll_until.h"
#include "host/testing/proc_file.h"
#include "host/testing/scoped_temp_dir.h"

namespace lapscope {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gone, or a zombie that nobody has reaped yet.
bool Ended(pid_t pid) {
  const std::string stat = testing::ReadProcFile(pid, "stat");
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || stat.compare(close, 3, ") Z") == 0;
}

// Sets an environment variable for the test's time (nullopt: unset).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The recording lp first on PATH (or no lp at all), its records in a folder
// of the test's own, and no destination set.
class LpPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    fs::create_directory(dir_.path() / "bin");
    fs::create_directory(dir_.path() / "record");
    fs::create_symlink(LAPSCOPE_RECORDING_LP, dir_.path() / "bin" / "lp");
    // The program ignores SIGPIPE; so must the test, for the lp that goes.
    old_pipe_ = std::signal(SIGPIPE, SIG_IGN);
  }
  void TearDown() override {
    for (const fs::directory_entry& entry : fs::directory_iterator(record())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("pid.", 0) == 0 || name.rfind("child.", 0) == 0)
        kill(std::stoi(ReadFile(entry.path())), SIGKILL);
    }
    std::signal(SIGPIPE, old_pipe_);
  }

  fs::path record() const { return dir_.path() / "record"; }
  // The records of one kind ("job", "args"), in no particular order.
  std::vector<std::string> Records(const std::string& kind) const {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(record())) {
      if (entry.path().filename().string().rfind(kind + ".", 0) == 0) found.push_back(ReadFile(entry.path()));
    }
    return found;
  }
  bool JobsRecorded(std::size_t count) const {
    return testing::PollUntil([&] { return Records("job").size() >= count; }, testing::kGenerousWait,
                              testing::kCheapLook);
  }

  testing::ScopedTempDir dir_{"lp"};
  ScopedEnv path_{"PATH", (dir_.path() / "bin").string() + ":/usr/bin:/bin"};
  ScopedEnv record_{"LP_RECORD", record().string()};
  ScopedEnv mode_{"LP_MODE", std::nullopt};
  ScopedEnv lpdest_{"LPDEST", std::nullopt};
  ScopedEnv printer_{"PRINTER", std::nullopt};
  PosixClock clock_;
  void (*old_pipe_)(int) = SIG_DFL;
};

TEST_F(LpPrinterTest, AJobReachesLpWholeAtItsDestination) {
  const struct {
    std::optional<std::string> lpdest;
    std::optional<std::string> printer;
    std::string args;
  } cases[] = {
      {std::nullopt, std::nullopt, ""},  // the system's default
      {"LASER", std::nullopt, "-d\nLASER\n"}, {std::nullopt, "INK", "-d\nINK\n"},
      {"LASER", "INK", "-d\nLASER\n"},        {"", "INK", "-d\nINK\n"},  // an empty LPDEST is none
  };
  // More than the pipe and the backlog hold at once: lp takes it as it goes.
  std::string job;
  for (int line = 0; line < 5000; ++line) job += "LINE " + std::to_string(line) + " OF THE COPY\r\n";
  for (const auto& c : cases) {
    fs::remove_all(record());
    fs::create_directory(record());
    ScopedEnv lpdest("LPDEST", c.lpdest);
    ScopedEnv printer("PRINTER", c.printer);
    LpPrinter lp(clock_);
    ASSERT_EQ(lp.BeginJob(), PrinterState::Ready);
    for (std::size_t at = 0; at < job.size(); at += 7) {
      ASSERT_EQ(lp.Write(std::string_view(job).substr(at, 7)), PrinterState::Ready) << at;
      if (at % 700 == 0) lp.Push();
    }
    lp.EndJob();
    ASSERT_TRUE(JobsRecorded(1)) << c.args;
    EXPECT_EQ(Records("job"), std::vector<std::string>{job}) << c.args;
    EXPECT_EQ(Records("args"), std::vector<std::string>{c.args});
  }
}

TEST_F(LpPrinterTest, EachJobIsARunOfLpOfItsOwn) {
  LpPrinter lp(clock_);
  for (const char* text : {"FIRST\r\n", "SECOND\r\n"}) {
    ASSERT_EQ(lp.BeginJob(), PrinterState::Ready);
    ASSERT_EQ(lp.Write(text), PrinterState::Ready);
    lp.EndJob();
  }
  ASSERT_TRUE(JobsRecorded(2));
  std::vector<std::string> jobs = Records("job");
  std::sort(jobs.begin(), jobs.end());
  EXPECT_EQ(jobs, (std::vector<std::string>{"FIRST\r\n", "SECOND\r\n"}));
}

TEST_F(LpPrinterTest, APrinterThatCannotBeginIsNotReady) {
  {
    // No lp at all.
    ScopedEnv path("PATH", (dir_.path() / "record").string());
    LpPrinter lp(clock_);
    EXPECT_EQ(lp.BeginJob(), PrinterState::NotReady);
    EXPECT_EQ(lp.Write("X"), PrinterState::NotReady);
  }
  {
    // lp without a destination: it fails before it takes a byte.
    ScopedEnv mode("LP_MODE", "refuse");
    LpPrinter lp(clock_);
    ASSERT_EQ(lp.BeginJob(), PrinterState::Ready);
    EXPECT_EQ(lp.Write("X"), PrinterState::NotReady);
    // The job is over: the next bytes need a new one.
    EXPECT_EQ(lp.Write("Y"), PrinterState::NotReady);
  }
}

TEST_F(LpPrinterTest, AnLpThatTakesNothingInTimeIsNotReadyAndStopped) {
  ScopedEnv mode("LP_MODE", "stall");
  // The time of the wait moves once lp runs (and takes nothing).
  FakeClock clock;
  clock.on_sleep = [&] {
    EXPECT_TRUE(testing::PollUntil([&] { return !Records("pid").empty(); }, testing::kGenerousWait,
                                   testing::kCheapLook));
    return false;
  };
  LpPrinter lp(clock);
  ASSERT_EQ(lp.BeginJob(), PrinterState::Ready);
  const Millis start = clock.Now();
  EXPECT_EQ(lp.Write("X"), PrinterState::NotReady);
  EXPECT_GE(clock.Now() - start, LpPrinter::kReadyTimeout);
  // The stalled lp was told to stop: it never prints the job late.
  ASSERT_FALSE(Records("pid").empty());
  const pid_t stalled = std::stoi(Records("pid").front());
  EXPECT_TRUE(testing::PollUntil([&] { return Ended(stalled); }, testing::kGenerousWait, testing::kCheapLook));
}

TEST_F(LpPrinterTest, AnLpThatFailsOrFallsBehindOnceBegunIsAFault) {
  for (const char* mode : {"fail", "stop"}) {
    ScopedEnv lp_mode("LP_MODE", mode);
    LpPrinter lp(clock_);
    ASSERT_EQ(lp.BeginJob(), PrinterState::Ready) << mode;
    ASSERT_EQ(lp.Write("FIRST BYTES TAKEN\r\n"), PrinterState::Ready) << mode;
    const std::string line(80, 'x');
    PrinterState state = PrinterState::Ready;
    // Past what the pipe and the backlog hold, however fast lp goes.
    for (int i = 0; i < 10000 && state == PrinterState::Ready; ++i) {
      state = lp.Write(line);
      lp.Push();
    }
    EXPECT_EQ(state, PrinterState::Fault) << mode;
    EXPECT_EQ(lp.Write("X"), PrinterState::NotReady) << mode;
  }
}

// A Break pending ends the wait for lp's first bytes at once, and the job
// stays begun: the Break is acted on next, not taken for a printer that is
// not ready.
TEST_F(LpPrinterTest, ABreakPendingEndsTheWaitForTheFirstBytes) {
  ScopedEnv mode("LP_MODE", "stall");
  FakeClock clock;
  FakeSignals signals;
  signals.Raise(Request::Break);
  LpPrinter lp(clock, &signals);
  ASSERT_EQ(lp.BeginJob(), PrinterState::Ready);
  const Millis start = clock.Now();
  EXPECT_EQ(lp.Write("X"), PrinterState::Ready);
  EXPECT_LT(clock.Now() - start, LpPrinter::kReadyTimeout);
  EXPECT_EQ(lp.Write("Y"), PrinterState::Ready);
  EXPECT_TRUE(signals.Pending(Request::Break)) << "the Break is left for its check";
}

// No lp outlives the run: one that ignores SIGTERM and never reads is
// killed with its process group (its own child too) and reaped.
TEST_F(LpPrinterTest, AnLpThatIgnoresTheStopIsKilledWithItsGroupAtTheEnd) {
  ScopedEnv mode("LP_MODE", "stubborn");
  FakeClock clock;
  // The time of the wait moves once lp has put SIGTERM aside.
  clock.on_sleep = [&] {
    EXPECT_TRUE(testing::PollUntil([&] { return !Records("child").empty(); }));
    return false;
  };
  pid_t stubborn = 0;
  pid_t child = 0;
  {
    LpPrinter lp(clock);
    ASSERT_EQ(lp.BeginJob(), PrinterState::Ready);
    EXPECT_EQ(lp.Write("X"), PrinterState::NotReady);
    ASSERT_FALSE(Records("pid").empty());
    ASSERT_FALSE(Records("child").empty());
    stubborn = std::stoi(Records("pid").front());
    child = std::stoi(Records("child").front());
    lp.Finish();
    EXPECT_EQ(lp.lost_jobs(), 0) << "its failure was told as the printer not ready";
  }
  EXPECT_TRUE(Ended(stubborn));
  EXPECT_TRUE(testing::PollUntil([&] { return Ended(child); }));
}

// No lp outlives the run, nor holds its end: one that ignores SIGTERM and
// has left the process group it was started in (which then has no member)
// is killed itself and reaped. A watchdog kills it where the end would wait
// for it for ever.
TEST_F(LpPrinterTest, AnLpThatLeftItsGroupIsKilledItselfAtTheEnd) {
  ScopedEnv mode("LP_MODE", "leave");
  FakeClock clock;
  // The time of the wait moves once lp has left its group.
  clock.on_sleep = [&] {
    EXPECT_TRUE(testing::PollUntil([&] { return !Records("left").empty(); }));
    return false;
  };
  LpPrinter lp(clock);
  ASSERT_EQ(lp.BeginJob(), PrinterState::Ready);
  EXPECT_EQ(lp.Write("X"), PrinterState::NotReady);
  ASSERT_FALSE(Records("left").empty());
  const pid_t left = std::stoi(Records("pid").front());
  std::atomic<bool> finished{false};
  std::atomic<bool> rescued{false};
  std::thread watchdog([&] {
    if (testing::PollUntil([&] { return finished.load(); })) return;
    rescued = true;
    kill(left, SIGKILL);
  });
  lp.Finish();
  finished = true;
  watchdog.join();
  EXPECT_FALSE(rescued) << "the end waited for an lp that it never stopped";
  EXPECT_TRUE(Ended(left));
}

// A job that lp loses once it was ended, when no Write is left to tell it,
// is counted for the end of the run: lp failed after taking it all, or did
// not end in time and was stopped. A job printed is not.
TEST_F(LpPrinterTest, AJobLostAfterItsEndIsCounted) {
  const struct {
    const char* mode;
    int lost;
  } cases[] = {{"print", 0}, {"lose", 1}, {"stop", 1}};
  for (const auto& c : cases) {
    ScopedEnv mode("LP_MODE", c.mode);
    LpPrinter lp(clock_);
    ASSERT_EQ(lp.BeginJob(), PrinterState::Ready) << c.mode;
    ASSERT_EQ(lp.Write("THE COPY\r\n"), PrinterState::Ready) << c.mode;
    lp.EndJob();  // the copy switched off
    lp.Finish();
    EXPECT_EQ(lp.lost_jobs(), c.lost) << c.mode;
    for (const std::string& pid : Records("pid")) EXPECT_TRUE(Ended(std::stoi(pid))) << c.mode;
    fs::remove_all(record());
    fs::create_directory(record());
  }
}

}  // namespace
}  // namespace lapscope
