// The contract of KeySource, held against the in-memory fake that the layers
// above are tested with and against the real keyboard, a terminal on a
// pseudo-terminal whose master side types: the same cases for both, so that
// the fake cannot drift from the terminal.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include "host/key_source.h"
#include "host/posix/signals.h"
#include "host/posix/write_all.h"
#include "host/testing/fake_clock.h"
#include "host/testing/fakes.h"
#include "host/testing/poll_until.h"
#include "host/tty/key_decoder.h"
#include "host/tty/terminal.h"

namespace lapscope {
namespace {

constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kUp = 72;

// A key source and the terminal side of it: what is typed, when it hangs up,
// and the clock that both run on.
class KeySourceRig {
 public:
  virtual ~KeySourceRig() = default;
  virtual KeySource& source() = 0;
  // The bytes the terminal sends, in one write; returns once the source can
  // read them.
  virtual void Type(std::string_view bytes) = 0;
  // The terminal goes away; returns once the source can see it.
  virtual void HangUp() = 0;

  FakeClock clock;
};

// The fake, fed the keys that the terminal's bytes stand for, as the key
// decoder gives them on the clock; a wait lets the time run to the decoder's
// deadline, as a wait of the terminal's does when nothing more comes.
class FakeRig : public KeySourceRig {
 public:
  FakeRig() {
    keys_.on_wait = [this] {
      if (auto deadline = decoder_.Deadline(); deadline && clock.now < *deadline) clock.now = *deadline;
      Pump();
    };
  }
  KeySource& source() override {
    Pump();
    return keys_;
  }
  void Type(std::string_view bytes) override {
    decoder_.Feed(bytes, clock.now);
    Pump();
  }
  void HangUp() override { keys_.stream_ends = true; }

 private:
  void Pump() {
    while (auto event = decoder_.Next(clock.now)) {
      if (event->kind == InputEvent::Kind::Key) keys_.keys.push_back(event->key);
    }
  }

  KeyDecoder decoder_{true};
  FakeKeySource keys_;
};

// The terminal of the program with the slave side of a pseudo-terminal as
// its standard input, for the time of the test.
class TerminalRig : public KeySourceRig {
 public:
  TerminalRig() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    saved_stdin_ = dup(STDIN_FILENO);
    dup2(slave_, STDIN_FILENO);
    TerminalSetup setup;
    setup.keyboard = true;
    setup.utf8 = true;
    terminal_ = std::make_unique<Terminal>(setup, signals_, sink_, clock);
    terminal_->Start();
  }
  ~TerminalRig() override {
    terminal_.reset();
    if (saved_stdin_ >= 0) {
      dup2(saved_stdin_, STDIN_FILENO);
      close(saved_stdin_);
    }
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  KeySource& source() override { return *terminal_; }
  // The bytes that the terminal holds and the program has not read.
  int WaitingInTerminal() const { return testing::Waiting(slave_); }
  void Type(std::string_view bytes) override {
    WriteAll(master_, bytes);
    // The bytes cross the pseudo-terminal on their own time.
    EXPECT_TRUE(testing::PollUntil([&] { return testing::Waiting(slave_) >= static_cast<int>(bytes.size()); }))
        << "the typed bytes did not arrive";
  }
  void HangUp() override {
    close(master_);
    master_ = -1;
    EXPECT_TRUE(testing::PollUntil([&] {
      pollfd p{slave_, POLLIN, 0};
      return poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
    })) << "the hang-up did not arrive";
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  int saved_stdin_ = -1;
  Signals signals_;
  FakeByteSink sink_;
  std::unique_ptr<Terminal> terminal_;
};

struct Implementation {
  const char* name;
  std::unique_ptr<KeySourceRig> (*make)();
};

void PrintTo(const Implementation& implementation, std::ostream* out) { *out << implementation.name; }

class KeySourceContract : public ::testing::TestWithParam<Implementation> {
 protected:
  void SetUp() override { rig_ = GetParam().make(); }

  // Every key that can be taken now.
  std::vector<PcKey> TakeAll() {
    std::vector<PcKey> keys;
    while (auto key = rig_->source().TakeKey()) keys.push_back(*key);
    return keys;
  }

  std::unique_ptr<KeySourceRig> rig_;
};

PcKey Char(std::uint8_t code) { return {false, code}; }
PcKey Extended(std::uint8_t code) { return {true, code}; }

TEST_P(KeySourceContract, NothingTypedIsNoKeyAndNoEnd) {
  EXPECT_EQ(rig_->source().TakeKey(), std::nullopt);
  EXPECT_FALSE(rig_->source().Ended());
}

TEST_P(KeySourceContract, KeysComeOutInTheOrderTyped) {
  rig_->Type("ab\r\x1b[A z");
  EXPECT_EQ(TakeAll(),
            (std::vector<PcKey>{Char('a'), Char('b'), Char('\r'), Extended(kUp), Char(' '), Char('z')}));
  EXPECT_FALSE(rig_->source().Ended());
}

TEST_P(KeySourceContract, ASequenceSplitAcrossWritesIsOneKey) {
  rig_->Type("\x1b[");
  EXPECT_EQ(TakeAll(), std::vector<PcKey>{});
  rig_->Type("A");
  EXPECT_EQ(TakeAll(), std::vector<PcKey>{Extended(kUp)});
}

TEST_P(KeySourceContract, ALoneEscIsEscOnceItsTimeoutHasPassed) {
  rig_->Type("\x1b");
  EXPECT_EQ(TakeAll(), std::vector<PcKey>{});
  rig_->clock.now += KeyDecoder::kEscapeTimeout - 1;
  EXPECT_EQ(TakeAll(), std::vector<PcKey>{}) << "before its timeout Esc may still begin a sequence";
  rig_->clock.now += 1;
  EXPECT_EQ(TakeAll(), std::vector<PcKey>{Char(kEsc)});
}

TEST_P(KeySourceContract, AWaitEndsAtTheTimeoutOfALoneEsc) {
  rig_->Type("\x1b");
  EXPECT_EQ(TakeAll(), std::vector<PcKey>{});
  const Millis typed = rig_->clock.now;
  rig_->source().Wait();
  EXPECT_EQ(TakeAll(), std::vector<PcKey>{Char(kEsc)});
  EXPECT_EQ(rig_->clock.now - typed, KeyDecoder::kEscapeTimeout);
}

TEST_P(KeySourceContract, DiscardDropsWhatWasTypedSoFar) {
  rig_->Type("abc");
  rig_->source().Discard();
  EXPECT_EQ(TakeAll(), std::vector<PcKey>{});
  rig_->Type("d");
  EXPECT_EQ(TakeAll(), std::vector<PcKey>{Char('d')});
}

TEST_P(KeySourceContract, AHangUpEndsTheInput) {
  rig_->HangUp();
  EXPECT_EQ(rig_->source().TakeKey(), std::nullopt);
  EXPECT_TRUE(rig_->source().Ended());
  rig_->source().Wait();  // returns: nothing is left to wait for
  EXPECT_TRUE(rig_->source().Ended());
}

TEST_P(KeySourceContract, KeysTakenInBeforeAHangUpStillComeOut) {
  rig_->Type("ab");
  EXPECT_EQ(rig_->source().TakeKey(), Char('a'));
  rig_->HangUp();
  EXPECT_FALSE(rig_->source().Ended()) << "a key is still there";
  EXPECT_EQ(rig_->source().TakeKey(), Char('b'));
  EXPECT_EQ(rig_->source().TakeKey(), std::nullopt);
  EXPECT_TRUE(rig_->source().Ended());
}

// A flood of keys waits in the terminal's own queue: the keyboard reads no
// more while it holds a thousand keys, and a discard drops what the terminal
// holds too.
TEST(TerminalKeys, KeysPastTheBoundWaitInTheTerminal) {
  TerminalRig rig;
  const std::string burst(2000, 'a');
  rig.Type(burst);
  ASSERT_EQ(rig.source().TakeKey(), Char('a'));
  rig.Type(burst);
  EXPECT_EQ(rig.source().TakeKey(), Char('a'));
  EXPECT_EQ(rig.WaitingInTerminal(), 2000) << "read ahead past the bound";
  std::size_t taken = 2;
  while (rig.source().TakeKey()) ++taken;
  EXPECT_EQ(taken, 2 * burst.size());
  EXPECT_EQ(rig.WaitingInTerminal(), 0);

  rig.Type(burst);
  EXPECT_EQ(rig.source().TakeKey(), Char('a'));
  rig.Type(burst);
  rig.source().Discard();
  EXPECT_EQ(rig.WaitingInTerminal(), 0);
  EXPECT_EQ(rig.source().TakeKey(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    FakeAndReal, KeySourceContract,
    ::testing::Values(Implementation{"Fake", [] { return std::unique_ptr<KeySourceRig>(new FakeRig()); }},
                      Implementation{"Terminal",
                                     [] { return std::unique_ptr<KeySourceRig>(new TerminalRig()); }}),
    [](const ::testing::TestParamInfo<Implementation>& kind) { return std::string(kind.param.name); });

}  // namespace
}  // namespace lapscope
