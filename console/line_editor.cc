#include "console/line_editor.h"

#include <cstdint>
#include <new>

#include "console/edit_line.h"
#include "console/field_rules.h"
#include "errors/error_codes.h"
#include "errors/run_time_error.h"

namespace lapscope {
namespace {

constexpr std::string_view kPrompt = "? ";
constexpr std::string_view kRedoFromStart = "Redo from start";
constexpr std::uint8_t kLineEnd = 13;

void PrintBytes(Console& console, std::string_view text) {
  for (const char c : text) console.PrintChar(static_cast<std::uint8_t>(c));
}

// Where the line stands on the screen. It starts right after the prompt and
// wraps at the right edge; the start row follows the screen up whenever
// printing the line scrolls it.
class LineView {
 public:
  explicit LineView(Console& console)
      : console_(console), width_(console.Width()), start_(console.GetCursor()) {}

  // Writes the line again from the first changed index, blanks the cells it
  // no longer covers, and puts the cursor back at the cursor index.
  void Redraw(const EditLine& line, const EditOutcome& outcome) {
    if (outcome.first_changed != std::string::npos) {
      const std::string& text = line.Text();
      const std::uint64_t scrolls_before = console_.Grid().ScrollCount();
      // Starting in the pending column of the row above lets PrintChar do
      // the wrap, and the scroll when the line passes the bottom row.
      Place(outcome.first_changed, true);
      for (std::size_t i = outcome.first_changed; i < text.size(); ++i) {
        console_.PrintChar(static_cast<std::uint8_t>(text[i]));
      }
      for (std::size_t i = text.size(); i < outcome.old_length; ++i) console_.PrintChar(' ');
      start_.row -= static_cast<int>(console_.Grid().ScrollCount() - scrolls_before);
    }
    PlaceCursor(line);
  }

  void PlaceCursor(const EditLine& line) { Place(line.Cursor(), line.Cursor() == line.Text().size()); }
  void PlaceAtEnd(const EditLine& line) { Place(line.Text().size(), true); }

 private:
  // The cell of a line index. An index on a row boundary is column 1 of the
  // next row when a character stands there, else the pending column W + 1 of
  // the row that ends with the character before it: that row may be the
  // bottom one, and the next does not exist yet.
  void Place(std::size_t index, bool pending_at_boundary) {
    const int offset = start_.col - 1 + static_cast<int>(index);
    int row = start_.row + offset / width_;
    int col = offset % width_ + 1;
    if (pending_at_boundary && offset > 0 && col == 1) {
      --row;
      col = width_ + 1;
    }
    console_.SetCursor(row, col);
  }

  Console& console_;
  int width_;
  CursorPos start_;
};

// The Stream output route writes what was typed, not how it was edited.
class StreamTranscript {
 public:
  explicit StreamTranscript(Console& console)
      : console_(console), on_(console.State().output_route == OutputRoute::Stream) {}
  ~StreamTranscript() {
    if (on_) console_.SetStreamEcho(true);
  }
  StreamTranscript(const StreamTranscript&) = delete;
  StreamTranscript& operator=(const StreamTranscript&) = delete;

  void BeginEditing() {
    if (on_) console_.SetStreamEcho(false);
  }
  void EndEditing(std::string_view text) {
    if (!on_) return;
    console_.EchoToStream(text);
    console_.SetStreamEcho(true);
  }

 private:
  Console& console_;
  bool on_;
};

// The cursor is visible only while a key is awaited.
class VisibleCursor {
 public:
  VisibleCursor(Console& console, bool insert_mode) : console_(console) {
    console_.ShowCursor(insert_mode ? CursorShape::Block : CursorShape::Underline);
  }
  ~VisibleCursor() { console_.HideCursor(); }
  VisibleCursor(const VisibleCursor&) = delete;
  VisibleCursor& operator=(const VisibleCursor&) = delete;

 private:
  Console& console_;
};

// One reading of a line, from the prompt to Enter.
class LineReading {
 public:
  LineReading(Console& console, const std::function<void()>& check_break, StreamTranscript& transcript)
      : console_(console),
        check_break_(check_break),
        transcript_(transcript),
        view_(console),
        // The groups are the keyboard buffer's: a stream's bytes go in one
        // at a time, so that the line is the same however fast they come.
        max_group_(console.State().input_route == InputRoute::Keyboard ? kMaxKeyGroup : 1) {}

  std::string Run() {
    for (;;) {
      // Before every key, not only before a wait: input that never runs dry
      // must not hold a Break, a stop or a pause back.
      CheckBreak();
      const std::optional<PcKey> key = console_.TakeKey();
      if (key && ClassifyKey(*key) == EditKey::Character) {
        group_.push_back(static_cast<char>(key->code));
        if (group_.size() == max_group_) PutGroup();
        continue;
      }
      // The waiting characters go in before anything else happens.
      PutGroup();
      if (!key) {
        AwaitKey();
        continue;
      }
      const EditOutcome outcome = line_.Apply(*key);
      switch (outcome.signal) {
        case EditOutcome::Signal::Enter:
          LeaveAtEnd();
          console_.PrintChar(kLineEnd);
          return line_.Text();
        case EditOutcome::Signal::Break: LeaveAtEnd(); throw ProgramEnd{ProgramEnd::Kind::Break};
        case EditOutcome::Signal::ToggleKeyLabels: console_.ToggleKeyLabels(); break;
        case EditOutcome::Signal::None: break;
      }
      Show(outcome);
    }
  }

 private:
  void PutGroup() {
    if (group_.empty()) return;
    Show(line_.PutCharacters(group_));
    group_.clear();
  }

  void Show(const EditOutcome& outcome) {
    if (outcome.beep) console_.Beep();
    view_.Redraw(line_, outcome);
  }

  // The characters taken so far are in the line when a Break ends it.
  void CheckBreak() {
    try {
      check_break_();
    } catch (const ProgramEnd&) {
      PutGroup();
      LeaveAtEnd();
      throw;
    }
  }

  void AwaitKey() {
    // A Break that came before the end of a stream is acted on first.
    CheckBreak();
    if (console_.InputEnded()) {
      LeaveAtEnd();
      RaiseError(ErrorCode::InputPastEndOfFile);
    }
    VisibleCursor cursor(console_, line_.InsertMode());
    console_.WaitForKey();
  }

  // Every way out leaves the console cursor right after the typed text.
  void LeaveAtEnd() {
    view_.PlaceAtEnd(line_);
    transcript_.EndEditing(line_.Text());
  }

  Console& console_;
  const std::function<void()>& check_break_;
  StreamTranscript& transcript_;
  LineView view_;
  EditLine line_;
  std::string group_;
  std::size_t max_group_;
};

void EndRow(Console& console) { console.PrintChar(kLineEnd); }

void PrintRow(Console& console, std::string_view text) {
  PrintBytes(console, text);
  EndRow(console);
}

}  // namespace

std::string ReadInputLine(Console& console, const std::function<void()>& check_break,
                          const FieldRulesFn& rules) {
  StreamTranscript transcript(console);
  for (;;) {
    PrintBytes(console, kPrompt);
    transcript.BeginEditing();
    const std::string line = LineReading(console, check_break, transcript).Run();
    try {
      if (std::optional<std::string> value = rules(line)) return std::move(*value);
      EndRow(console);
    } catch (const std::bad_alloc&) {
      EndRow(console);
      PrintRow(console, ErrorText(Number(ErrorCode::OutOfStringSpace)));
    }
    PrintRow(console, kRedoFromStart);
  }
}

std::string ReadInputLine(Console& console, const std::function<void()>& check_break) {
  return ReadInputLine(console, check_break, ApplyFieldRules);
}

}  // namespace lapscope
