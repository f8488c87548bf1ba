// The console going away (or a Break) while the write-out of the log waits
// for another program's lock: the file layer on real files, wired to
// CheckBreak as the program wires it, on a clock whose time moves only when
// the wait sleeps; the other program's lock is the test's own, held until a
// time of that clock or for good.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "console/console.h"
#include "errors/check_break.h"
#include "errors/error_codes.h"
#include "errors/run_time_error.h"
#include "files/file_layer.h"
#include "host/posix/posix_files.h"
#include "host/testing/fake_clock.h"
#include "host/testing/fakes.h"
#include "host/testing/faulty_files.h"
#include "host/testing/posix_test_support.h"
#include "host/testing/scoped_working_dir.h"
#include "tests/integration/no_listing.h"

namespace lapscope {
namespace {

// Another program holds the lock until the clock reaches released_at (for
// good when there is none).
class LockedUntil final : public FaultyFiles {
 public:
  LockedUntil(HostFiles& base, FakeClock& clock, std::optional<Millis> released_at)
      : FaultyFiles(base), clock_(clock), released_at_(released_at) {}
  HostStatus TryLockExclusive(int fd, bool& busy) override {
    if (!released_at_ || clock_.now < *released_at_) {
      busy = true;
      return {};
    }
    return FaultyFiles::TryLockExclusive(fd, busy);
  }

 private:
  FakeClock& clock_;
  std::optional<Millis> released_at_;
};

struct Case {
  const char* name;
  Request request;                  // raised at the wait's first check
  std::optional<Millis> lock_goes;  // after this long, or never
  std::uint16_t error;              // of the close
  bool breaks_in_the_wait;
  const char* log;
  Millis waited;
};

// The patience of the write-out is 2 s.
const Case kCases[] = {
    {"a close, the lock goes after 500 ms", Request::Close, 500, 0, false, "old\r\nnew\r\n", 500},
    {"a close, the lock never goes", Request::Close, std::nullopt, Number(ErrorCode::PermissionDenied), false,
     "old\r\n", 2000},
    {"a Break, the lock would go after 500 ms", Request::Break, 500, 0, true, "old\r\n", 0},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class CloseInLockWaitTest : public ::testing::TestWithParam<Case> {};

// A close leaves the wait to run its course: the record is written when the
// lock goes in time, refused as usual (the log as it was) when it does not;
// the next step then ends the run as a Break. A Break ends the wait at once
// and gives the record up.
TEST_P(CloseInLockWaitTest, TheWaitRunsItsCourseForACloseOnly) {
  const Case& c = GetParam();
  testing::ScopedWorkingDir dir("cw", std::filesystem::temp_directory_path());
  ASSERT_FALSE(dir.path().empty());
  testing::WriteFile("RESULTS.TXT", "old\r\n");

  FakeClock clock;
  PosixFiles posix;
  LockedUntil host(posix, clock, c.lock_goes ? std::optional<Millis>(clock.now + *c.lock_goes) : std::nullopt);
  testing::NoListing listing;
  FileLayer files(host, clock, listing, true);
  FakeSignals signals;
  FakeDisplay display;
  FakeByteSink sink;
  FakeKeySource keys;
  Console console(ConsoleSetup{OutputRoute::Stream, InputRoute::Stream, 80, {1, 1}}, display, sink, keys);
  FakeTerminal terminal;
  CheckBreak check_break(signals, console, terminal);
  int checks = 0;
  files.SetInLockWait([&] {
    if (++checks == 1) signals.Raise(c.request);
    check_break.InWait();
  });

  files.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend);
  files.WriteLine(2, "new");
  const Millis start = clock.now;
  std::uint16_t error = 0;
  bool broke = false;
  try {
    files.CloseFile(2);
  } catch (const RunTimeError& e) {
    error = e.number();
  } catch (const ProgramEnd& end) {
    broke = end.kind == ProgramEnd::Kind::Break;
  }
  EXPECT_EQ(broke, c.breaks_in_the_wait);
  EXPECT_EQ(error, c.error);
  EXPECT_EQ(clock.now - start, c.waited);
  EXPECT_FALSE(files.CloseNext()) << "the channel is left open";
  EXPECT_EQ(testing::ReadFile("RESULTS.TXT"), c.log);
  // What the wait left, the next step acts on.
  bool broke_next = false;
  try {
    check_break();
  } catch (const ProgramEnd& end) {
    broke_next = end.kind == ProgramEnd::Kind::Break;
  }
  EXPECT_EQ(broke_next, !c.breaks_in_the_wait);
  EXPECT_FALSE(signals.AnyPending());
}

INSTANTIATE_TEST_SUITE_P(Requests, CloseInLockWaitTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param_info) {
                           std::string name;
                           for (const char* p = param_info.param.name; *p != '\0'; ++p) {
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

}  // namespace
}  // namespace lapscope
