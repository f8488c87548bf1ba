#pragma once
// In-memory stand-ins for the host's display, standard output and keyboard,
// for the tests of every layer above host/. They record what reached them.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/byte_sink.h"
#include "host/cell_grid.h"
#include "host/display.h"
#include "host/key_source.h"
#include "host/printer.h"
#include "host/signal_flags.h"
#include "host/terminal_control.h"

namespace lapscope {

// The W bytes of one row of a grid (the characters only).
std::string RowText(const CellGrid& grid, int row);

// Records every frame: a copy of the last grid and cursor, the count of
// frames and of bells. FrameDue() answers frame_due, so a test decides when
// long output may show progress.
class FakeDisplay : public Display {
 public:
  void Present(const CellGrid& grid, const CursorView& cursor) override;
  bool FrameDue() override;
  void Bell() override { ++bells; }

  // The row of the last frame; empty before the first frame.
  std::string LastRow(int row) const;

  bool frame_due = false;
  int frames = 0;
  int frame_due_calls = 0;
  int bells = 0;
  std::optional<CellGrid> last_grid;  // nothing before the first frame
  CursorView last_cursor;
};

// Collects every byte written; counts the flushes.
class FakeByteSink : public ByteSink {
 public:
  void Write(std::string_view data) override { bytes.append(data); }
  void Flush() override { ++flushes; }

  std::string bytes;
  int flushes = 0;
};

// A scripted queue of keys. Ended() is true once stream_ends is set and the
// queue is empty. Wait() only counts, then calls on_wait when set (a test may
// queue keys there, set stream_ends, or throw to stop a wait that would never
// end).
class FakeKeySource : public KeySource {
 public:
  std::optional<PcKey> TakeKey() override;
  void Wait() override;
  void Discard() override { keys.clear(); }
  bool Ended() override { return stream_ends && keys.empty(); }

  void PushChar(std::uint8_t code) { keys.push_back(PcKey{false, code}); }
  void PushExtended(std::uint8_t code) { keys.push_back(PcKey{true, code}); }
  // Each byte of text as the character key of that byte.
  void PushText(std::string_view text);

  std::deque<PcKey> keys;
  bool stream_ends = false;
  int waits = 0;
  std::function<void()> on_wait;
};

// Requests raised by the test itself.
class FakeSignals : public SignalFlags {
 public:
  bool Take(Request request) override { return pending.erase(request) > 0; }
  bool AnyPending() const override { return !pending.empty(); }
  bool Pending(Request request) const override { return pending.count(request) > 0; }
  void Raise(Request request) override { pending[request] = true; }
  std::map<Request, bool> pending;
};

// Counts what the program asks of the terminal.
class FakeTerminal : public TerminalControl {
 public:
  void Suspend() override { ++suspends; }
  void Restore() override { ++restores; }
  bool Away() override { return away; }
  int suspends = 0;
  int restores = 0;
  bool away = false;
};

// Records each job as the text it was given. BeginJob answers begin, Write
// answers write (after taking the bytes when Ready); anything but Ready ends
// the job, as the real one does.
class FakePrinter : public Printer {
 public:
  PrinterState BeginJob() override {
    if (begin == PrinterState::Ready && !open) {
      jobs.emplace_back();
      open = true;
    }
    return begin;
  }
  PrinterState Write(std::string_view bytes) override {
    if (!open) return PrinterState::NotReady;
    if (write != PrinterState::Ready) {
      open = false;
      return write;
    }
    jobs.back().append(bytes);
    return write;
  }
  void Push() override { ++pushes; }
  void EndJob() override {
    if (open) ++ended;
    open = false;
  }
  void Finish() override {
    EndJob();
    ++finishes;
  }
  int lost_jobs() const override { return lost; }

  PrinterState begin = PrinterState::Ready;
  PrinterState write = PrinterState::Ready;
  std::vector<std::string> jobs;
  bool open = false;
  int ended = 0;
  int pushes = 0;
  int finishes = 0;
  int lost = 0;
};

}  // namespace lapscope
