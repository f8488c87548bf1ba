/*
 * Sends the queries as one string, then alternates between feeding terminal input to the caller's
 * decoder and sorting the decoded events: replies into the result, keys and pauses to the caller.
 * The decoder expects reports only from before the write until the loop ends.
 */
#include "host/cursor_query.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "host/terminal_input.h"
#include "host/write_all.h"

namespace lapscope {

namespace {

constexpr std::string_view kPositionQuery = "\x1b[6n";
constexpr std::string_view kStyleQuery = "\x1bP$q q\x1b\\";
// Goes last: terminals answer in order, so its reply shows that an earlier query still unanswered
// was ignored, without waiting out the timeout.
constexpr std::string_view kQueryFence = "\x1b[c";

}  // namespace

CursorQueryResult QueryCursor(int write_fd, int read_fd, KeyDecoder& decoder, bool ask_style,
                              std::deque<PcKey>* keys, SignalFlags* flags, Millis timeout, HostClock& clock) {
  CursorQueryResult result;
  decoder.ExpectCursorReport(true);
  decoder.ExpectStyleReport(ask_style);
  std::string query(kPositionQuery);
  if (ask_style) query += kStyleQuery;
  query += kQueryFence;
  WriteAll(write_fd, query);
  const Millis deadline = clock.Now() + timeout;
  for (;;) {
    // Reading comes before the deadline check, so even a timeout of 0 takes in what is already
    // waiting.
    ReadWaiting(read_fd, decoder, clock);
    const Millis now = clock.Now();
    while (auto event = decoder.Next(now)) {
      switch (event->kind) {
        case InputEvent::Kind::Key:
          if (keys != nullptr) keys->push_back(event->key);
          break;
        case InputEvent::Kind::Pause:
          if (flags != nullptr) flags->Raise(Request::Pause);
          break;
        case InputEvent::Kind::CursorReport:
          result.row = event->row;
          result.col = event->col;
          break;
        case InputEvent::Kind::DeviceAttributes: result.fenced = true; break;
        case InputEvent::Kind::CursorStyle: result.style = event->style; break;
      }
    }
    // Keys that keep coming ahead of the answer are held within the bound:
    // the answer, when it comes, is a late one.
    if (result.fenced || now >= deadline || (keys != nullptr && keys->size() >= kHeldKeysBound)) break;
    // The decoder may need waking before the query's deadline: with held 1030 and deadline 1100
    // the wait ends by 1030, and Next runs again with the later time.
    const std::optional<Millis> held = decoder.Deadline();
    clock.WaitForInput(read_fd, held ? std::min(*held, deadline) : deadline);
  }
  decoder.ExpectCursorReport(false);
  decoder.ExpectStyleReport(false);
  return result;
}

}  // namespace lapscope
