#include "host/posix/lp_printer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "host/posix/posix_clock.h"
#include "host/testing/fake_clock.h"
#include "host/testing/poll_until.h"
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
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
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
      if (entry.path().filename().string().rfind("pid.", 0) == 0)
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
    return testing::PollUntil([&] { return Records("job").size() >= count; });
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
    EXPECT_TRUE(testing::PollUntil([&] { return !Records("pid").empty(); }));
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
  EXPECT_TRUE(testing::PollUntil([&] { return Ended(stalled); }));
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

}  // namespace
}  // namespace lapscope
