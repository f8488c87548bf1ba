#include "host/tty/cursor_query.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/extended_codes.h"
#include "host/testing/fake_clock.h"
#include "host/testing/poll_until.h"
#include "host/testing/pty.h"
#include "host/tty/key_decoder.h"

namespace lapscope {
namespace {

using testing::PtyTest;
using testing::ReadMaster;

// The terminal's side of a query on the fake clock: at each wait for input
// that is not there, the next reply arrives (once the query's questions are
// out, and in a read of its own) and the time stays where it is; once all
// have come, the waits run the time to their deadlines as the fake's do.
void AnswerAtEachWait(FakeClock& clock, int master, int slave, std::vector<std::string> replies) {
  auto next = std::make_shared<std::size_t>(0);
  clock.on_sleep = [master, slave, next, replies = std::move(replies)] {
    if (*next == replies.size()) return false;
    const std::string& reply = replies[(*next)++];
    WriteAll(master, reply);
    EXPECT_TRUE(testing::PollUntil([&] { return testing::Waiting(slave) >= static_cast<int>(reply.size()); }))
        << "the reply did not arrive";
    return true;
  };
}

TEST_F(PtyTest, CursorQueryGivesUpAfterItsTimeout) {
  KeyDecoder decoder(true);
  FakeClock clock;
  const Millis before = clock.now;
  const CursorQueryResult answer =
      QueryCursor(slave_, slave_, decoder, QueryAsks{}, nullptr, nullptr, 500, clock);
  EXPECT_FALSE(answer.row.has_value());
  EXPECT_FALSE(answer.fenced);
  EXPECT_EQ(clock.now - before, 500);
  EXPECT_EQ(ReadMaster(master_, 100), "\x1b[6n\x1b[c");
}

TEST_F(PtyTest, CursorQueryKeepsKeysTypedBeforeTheAnswer) {
  KeyDecoder decoder(true);
  std::deque<PcKey> keys;
  FakeClock clock;
  // The keys come in a read of their own, then the answer.
  AnswerAtEachWait(clock, master_, slave_, {"x\x1b[A", "\x1b[12;5R\x1b[?62;22c"});
  const Millis before = clock.now;
  const CursorQueryResult answer =
      QueryCursor(slave_, slave_, decoder, QueryAsks{}, &keys, nullptr, 500, clock);
  EXPECT_EQ(ReadMaster(master_, 5000), "\x1b[6n\x1b[c");
  EXPECT_EQ(answer.row, 12);
  EXPECT_EQ(answer.col, 5);
  EXPECT_TRUE(answer.fenced);
  EXPECT_EQ(clock.now, before) << "the answer ends the query, not its deadline";
  EXPECT_EQ(keys, (std::deque<PcKey>{{false, 'x'}, ExtendedKey(ext::kUp)}));
}

// A flood of keys ahead of the answer: the query holds no more than the
// keyboard would and ends without it; the answer comes late.
TEST_F(PtyTest, CursorQueryHoldsKeysOnlyWithinTheBound) {
  KeyDecoder decoder(true);
  std::deque<PcKey> keys;
  FakeClock clock;
  AnswerAtEachWait(clock, master_, slave_,
                   {std::string(3000, 'a'), std::string(3000, 'b'), "\x1b[12;5R\x1b[?62c"});
  const CursorQueryResult answer =
      QueryCursor(slave_, slave_, decoder, QueryAsks{}, &keys, nullptr, 500, clock);
  EXPECT_FALSE(answer.fenced);
  EXPECT_EQ(keys.size(), 3000u) << "read on past the bound";
}

TEST_F(PtyTest, DeviceAttributesAloneEndTheQuery) {
  Type("\x1b[?1;2c");
  KeyDecoder decoder(true);
  FakeClock clock;
  const Millis before = clock.now;
  const CursorQueryResult answer =
      QueryCursor(slave_, slave_, decoder, QueryAsks{}, nullptr, nullptr, 500, clock);
  EXPECT_EQ(clock.now, before) << "no wait for the deadline";
  EXPECT_TRUE(answer.fenced);
  EXPECT_FALSE(answer.row.has_value());
}

// The style question goes between the position question and the fence, so
// that the fence still ends the query whether the terminal answers it or not.
TEST_F(PtyTest, CursorStyleIsAskedInsideTheFence) {
  struct Case {
    const char* name;
    // Each in a read of its own, while the time stands still: the escape
    // timeout never runs out between them.
    std::vector<std::string> replies;
    std::optional<int> style;
  };
  const Case cases[] = {
      {"answered", {"\x1b[5;9R\x1bP1$r2 q\x1b\\\x1b[?62c"}, 2},
      {"split across reads", {"\x1b[5;9R\x1bP1$", "r4 q\x1b", "\\\x1b[?62c"}, 4},
      {"not answered", {"\x1b[5;9R\x1b[?62c"}, std::nullopt},
      {"not understood", {"\x1b[5;9R\x1bP0$r\x1b\\\x1b[?62c"}, std::nullopt},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder(true);
    std::deque<PcKey> keys;
    FakeClock clock;
    AnswerAtEachWait(clock, master_, slave_, c.replies);
    const Millis before = clock.now;
    const CursorQueryResult answer =
        QueryCursor(slave_, slave_, decoder, QueryAsks{.style = true}, &keys, nullptr, 500, clock);
    EXPECT_EQ(ReadMaster(master_, 1000), "\x1b[6n\x1bP$q q\x1b\\\x1b[c") << c.name;
    EXPECT_TRUE(answer.fenced) << c.name;
    EXPECT_EQ(clock.now, before) << c.name << ": the fence ends the query";
    EXPECT_EQ(answer.row, 5) << c.name;
    EXPECT_EQ(answer.style, c.style) << c.name;
    EXPECT_TRUE(keys.empty()) << c.name;
  }
}

}  // namespace
}  // namespace lapscope
