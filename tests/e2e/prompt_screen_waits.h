#pragma once
// Waits on the interactive prompt in a tmux pane of 80 columns: the whole
// prompt screen as it first comes up, and an edit line with its cursor,
// also when the line runs on over several rows.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "expected_screens.h"
#include "tmux_session.h"

namespace lapscope_e2e {

// The first row of the pane that holds the prompt of a fresh run.
inline constexpr int kFirstPromptRow = 6;

inline std::string TrimmedRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The rows that "? " followed by `line` fills from column 1 of its first row
// on, 80 columns to a row, as the pane shows them (trailing blanks trimmed).
inline std::vector<std::string> EditRows(std::string_view line) {
  std::string text = "? " + std::string(line);
  std::vector<std::string> rows;
  for (size_t start = 0; start < text.size() || rows.empty(); start += 80) {
    rows.push_back(TrimmedRight(text.substr(start, 80)));
  }
  return rows;
}

// True when the edit line shown from `prompt_row` on is exactly `line` and
// the visible cursor stands on the cell of `index`.
inline bool ShowsEditLine(const PaneSnapshot& pane, int prompt_row, std::string_view line, size_t index) {
  std::vector<std::string> rows = EditRows(line);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (pane.Row(prompt_row + static_cast<int>(i)) != rows[i]) return false;
  }
  // The row after the line's last row is blank: nothing of a longer
  // earlier form of the line is left there.
  if (!pane.Row(prompt_row + static_cast<int>(rows.size())).empty()) return false;
  size_t offset = 2 + index;
  return pane.cursor.visible && pane.cursor.row == prompt_row + static_cast<int>(offset / 80) &&
         pane.cursor.column == static_cast<int>(offset % 80) + 1;
}

inline std::string DescribeEditLine(std::string_view line, size_t index) {
  return "expected line [" + std::string(line) + "] with the cursor at index " + std::to_string(index);
}

// The prompt screen of a fresh interactive run, rows 1 to 25: the rights
// notice is whatever row 2 shows.
inline std::vector<std::string> FreshPromptScreen(const std::string& notice) {
  std::vector<std::string> rows = {std::string(kBanner), notice, "", std::string(kPromptLine), "", "?"};
  rows.resize(25);
  return rows;
}

// Runs lapscope without an argument (the shell prints "rc=<status>" when it
// ends) and waits until the whole prompt screen stands, with the visible
// cursor right after "? ". The notice row is stored in *notice.
inline ::testing::AssertionResult StartAtPrompt(TmuxSession& tmux, std::string* notice) {
  tmux.Run("lapscope; echo \"rc=$?\"");
  if (!tmux.WaitFor([](const PaneSnapshot& s) {
        return s.Row(kFirstPromptRow) == "?" && s.Row(4) == kPromptLine && s.cursor.visible &&
               s.cursor.row == kFirstPromptRow && s.cursor.column == 3;
      })) {
    return ::testing::AssertionFailure() << "no prompt screen\n" << tmux.last_snapshot().Dump();
  }
  const PaneSnapshot& pane = tmux.last_snapshot();
  *notice = pane.Row(2);
  std::vector<std::string> rows = FreshPromptScreen(*notice);
  if (notice->empty()) return ::testing::AssertionFailure() << "no notice row\n" << pane.Dump();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (pane.Row(static_cast<int>(i) + 1) != rows[i]) {
      return ::testing::AssertionFailure() << "row " << i + 1 << " is [" << pane.Row(static_cast<int>(i) + 1)
                                           << "], expected [" << rows[i] << "]\n"
                                           << pane.Dump();
    }
  }
  return ::testing::AssertionSuccess();
}

// Waits for a screen whose rows from 1 on are exactly `lines` laid out at 80
// columns, and whose remaining rows are blank.
inline bool WaitForScreen(TmuxSession& tmux, const std::vector<std::string>& lines) {
  std::vector<std::string> rows = LayOut(lines, 80);
  return tmux.WaitFor([rows](const PaneSnapshot& s) {
    for (int row = 1; row <= 25; ++row) {
      size_t i = static_cast<size_t>(row - 1);
      if (s.Row(row) != (i < rows.size() ? TrimmedRight(rows[i]) : "")) return false;
    }
    return true;
  });
}

}  // namespace lapscope_e2e
