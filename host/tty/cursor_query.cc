/*
 * Puts every question into one write, then loops: read what is waiting into the decoder, take out
 * its events, stop or sleep until more input or a deadline. Replies fill the result, while keys
 * and requests met on the way go to the caller's queue and flags. The expectations set on the
 * decoder hold only for the length of the call.
 */
#include "host/tty/cursor_query.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "host/posix/write_all.h"
#include "host/tty/terminal_input.h"

namespace lapscope {

namespace {

constexpr std::string_view kPositionQuery = "\x1b[6n";
constexpr std::string_view kStyleQuery = "\x1bP$q q\x1b\\";
constexpr std::string_view kColourQuery = "\x1b]12;?\x1b\\";
constexpr std::string_view kKeyboardProtocolQuery = "\x1b[?u";
constexpr std::string_view kQueryFence = "\x1b[c";

}  // namespace

CursorQueryResult QueryCursor(int write_fd, int read_fd, KeyDecoder& decoder, const QueryAsks& asks,
                              std::deque<PcKey>* keys, SignalFlags* flags, Millis timeout, HostClock& clock) {
  CursorQueryResult result;
  // Set before the write, so that even an immediate reply is taken as one.
  decoder.ExpectCursorReport(true);
  decoder.ExpectStyleReport(asks.style);
  decoder.ExpectColourReport(asks.colour);
  std::string query(kPositionQuery);
  if (asks.style) query += kStyleQuery;
  if (asks.colour) query += kColourQuery;
  if (asks.keyboard_protocol) query += kKeyboardProtocolQuery;
  query += kQueryFence;
  WriteAll(write_fd, query);
  // Counted from after the write, so a slow write takes nothing from the wait.
  const Millis deadline = clock.Now() + timeout;
  for (;;) {
    ReadWaiting(read_fd, decoder, clock);
    const Millis now = clock.Now();
    // Runs until the decoder has no more, past the fence too, so keys read together with it are
    // kept.
    while (auto event = decoder.Next(now)) {
      switch (event->kind) {
        case InputEvent::Kind::Key:
          // The bound is checked only after this loop, so one large read can exceed it.
          if (keys != nullptr) keys->push_back(event->key);
          break;
        case InputEvent::Kind::Pause:
          if (flags != nullptr) flags->Raise(Request::Pause);
          break;
        case InputEvent::Kind::Break:
          if (flags != nullptr) flags->Raise(Request::Break);
          break;
        case InputEvent::Kind::PrinterCopy:
          if (keys != nullptr) keys->push_back(event->key);
          if (flags != nullptr) flags->Raise(Request::PrinterCopy);
          break;
        case InputEvent::Kind::CursorReport:
          result.row = event->row;
          result.col = event->col;
          break;
        case InputEvent::Kind::DeviceAttributes: result.fenced = true; break;
        case InputEvent::Kind::CursorStyle: result.style = event->style; break;
        case InputEvent::Kind::CursorColour: result.colour = event->colour; break;
        // An unasked reply leaves this false.
        case InputEvent::Kind::KeyboardFlags: result.keyboard_protocol = asks.keyboard_protocol; break;
      }
    }
    // Keys that keep coming ahead of the answer are held within the bound:
    // the answer, when it comes, is a late one.
    if (result.fenced || now >= deadline || (keys != nullptr && keys->size() >= kHeldKeysBound)) break;
    // An unfinished sequence may need deciding before the query ends: with 500 ms left and a
    // decoder deadline in 50, the wait ends at 50 and Next runs again.
    const std::optional<Millis> held = decoder.Deadline();
    clock.WaitForInput(read_fd, held ? std::min(*held, deadline) : deadline);
  }
  decoder.ExpectCursorReport(false);
  decoder.ExpectStyleReport(false);
  decoder.ExpectColourReport(false);
  return result;
}

}  // namespace lapscope
