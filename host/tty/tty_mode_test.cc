/*
 * Checks the raw-mode flags on plain termios values, then the switch to and from raw mode on a
 * pseudo-terminal. The PtyTest cases start with the slave already raw and mode_ holding the
 * earlier settings.
 */
#include "host/tty/tty_mode.h"

#include <gtest/gtest.h>

#include <deque>

#include "host/testing/fake_clock.h"
#include "host/testing/pty.h"
#include "host/tty/cursor_query.h"
#include "host/tty/key_decoder.h"

namespace lapscope {
namespace {

using testing::PtyTest;
using testing::SameSettings;

TEST(RawModeTest, KeysArriveAsTheyAreTyped) {
  termios cooked{};
  cooked.c_iflag = ICRNL | IXON | BRKINT | INLCR;
  cooked.c_oflag = OPOST | ONLCR;
  cooked.c_lflag = ECHO | ICANON | ISIG | IEXTEN;
  cooked.c_cflag = CS7 | PARENB | CREAD;
  const termios raw = RawModeFrom(cooked);
  // Comparing the whole field shows that all four input flags went and that IGNBRK was added,
  // though cooked lacked it.
  EXPECT_EQ(raw.c_iflag, static_cast<tcflag_t>(IGNBRK));
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  // CS7 gives way to CS8 and PARENB goes, while the unrelated CREAD survives.
  EXPECT_EQ(raw.c_cflag, static_cast<tcflag_t>(CS8 | CREAD));
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
}

TEST(RawModeTest, AWaitingLfIsAnEnterWhereTheShellModeMadeOne) {
  const struct {
    tcflag_t iflag;
    bool enter;
  } cases[] = {
      {ICRNL, true},  {ICRNL | IXON, true},   {0, false},
      {INLCR, false}, {ICRNL | IGNCR, false},  // the CR was dropped, not turned into an LF
  };
  for (const auto& c : cases) {
    termios mode{};
    mode.c_iflag = c.iflag;
    EXPECT_EQ(TypedAheadLfIsEnter(mode), c.enter) << c.iflag;
  }
}

TEST_F(PtyTest, RestoreGivesBackTheExactSnapshot) {
  termios now{};
  ASSERT_EQ(tcgetattr(slave_, &now), 0);
  EXPECT_TRUE(SameSettings(now, RawModeFrom(mode_.snapshot())));
  // Without this difference the check after Restore would pass even if Restore did nothing.
  EXPECT_FALSE(SameSettings(now, mode_.snapshot()));
  mode_.Restore();
  ASSERT_EQ(tcgetattr(slave_, &now), 0);
  EXPECT_TRUE(SameSettings(now, mode_.snapshot()));
}

TEST_F(PtyTest, RawModeKeepsKeysTypedBeforeIt) {
  mode_.Restore();
  Type("ab");  // still cooked: no line yet
  mode_.MakeRaw();
  KeyDecoder decoder(true);
  std::deque<PcKey> keys;
  // A cursor report for row 5, column 9, then a device attributes reply, both queued behind "ab"
  // before the query starts.
  Type("\x1b[5;9R\x1b[?1;2c");
  FakeClock clock;
  const CursorQueryResult answer =
      QueryCursor(slave_, slave_, decoder, QueryAsks{}, &keys, nullptr, 500, clock);
  // The typed bytes come out as keys in their order, and the reply behind them is still read as
  // the answer.
  EXPECT_EQ(keys, (std::deque<PcKey>{{false, 'a'}, {false, 'b'}}));
  EXPECT_EQ(answer.row, 5);
}

}  // namespace
}  // namespace lapscope
