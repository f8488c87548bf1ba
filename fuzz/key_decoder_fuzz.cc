// Feeds arbitrary terminal input to the key decoder, whole and cut into
// pieces, and checks what must hold for any input: no memory fault, the
// same keys however the bytes are split, only codes of the PC table, never
// more events than bytes, and nothing held after the deadline.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/pc_table.h"
#include "host/extended_codes.h"
#include "host/tty/key_decoder.h"

using lapscope_fuzz::Check;

namespace {

using lapscope::InputEvent;
using lapscope::KeyDecoder;
using lapscope::Millis;

// Every code of the PC table but Ctrl+PrtSc, which no terminal reports.
bool InPcTable(int code) { return code != lapscope::ext::kCtrlPrtSc && lapscope_fuzz::InPcTable(code); }

// An event packed into one number, for cheap comparison (a mode report's
// mode and value in the places of a row and a column).
std::uint64_t Pack(const InputEvent& e) {
  const bool mode = e.kind == InputEvent::Kind::ModeReport;
  const int row = mode ? e.mode : e.row;
  const int col = mode ? e.mode_value : e.col;
  return (static_cast<std::uint64_t>(e.kind) << 60) | (std::uint64_t{e.key.extended} << 56) |
         (std::uint64_t{e.key.code} << 48) |
         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(row) & 0xFFFFFFu) << 24) |
         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(e.style) & 7u) << 57) |
         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(col) & 0xFFFFFFu));
}

void Take(KeyDecoder& d, Millis now, std::vector<std::uint64_t>* out) {
  while (auto e = d.Next(now)) {
    if (e->kind == InputEvent::Kind::Key) {
      Check(e->key.extended ? InPcTable(e->key.code) : e->key.code != 0);
    }
    if (e->kind == InputEvent::Kind::CursorReport) Check(e->row >= 1 && e->col >= 1);
    if (e->kind == InputEvent::Kind::CursorStyle) Check(e->style >= 0 && e->style <= 6);
    // A colour goes back to the terminal: never a control byte in it.
    if (e->kind == InputEvent::Kind::CursorColour || e->kind == InputEvent::Kind::ForegroundColour) {
      Check(!e->colour.empty());
      for (char c : e->colour) Check(c > 0x20 && c < 0x7f);
    }
    if (e->kind == InputEvent::Kind::PrinterCopy) Check(e->key.extended && e->key.code == 114);
    if (e->kind == InputEvent::Kind::ModeReport) Check(e->mode >= 0 && e->mode_value >= 0);
    out->push_back(Pack(*e));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool utf8 = (data[0] & 1) != 0;
  const bool cpr = (data[0] & 2) != 0;
  const bool style = (data[0] & 4) != 0;
  const bool colour = (data[0] & 8) != 0;
  const std::uint8_t seed = data[1];
  std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);

  // All at once and in pieces, at one moment: the same events.
  KeyDecoder whole(utf8);
  whole.ExpectCursorReport(cpr);
  whole.ExpectStyleReport(style);
  whole.ExpectColourReport(colour);
  whole.Feed(input, 0);
  std::vector<std::uint64_t> a;
  Take(whole, 0, &a);
  Take(whole, KeyDecoder::kEscapeTimeout, &a);
  Check(!whole.Deadline());

  KeyDecoder pieces(utf8);
  pieces.ExpectCursorReport(cpr);
  pieces.ExpectStyleReport(style);
  pieces.ExpectColourReport(colour);
  std::vector<std::uint64_t> b;
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::size_t pos = 0; pos < input.size();) {
    state = state * 1103515245u + 12345u;
    std::size_t n = 1 + (state >> 16) % 8;
    pieces.Feed(input.substr(pos, n), 0);
    Take(pieces, 0, &b);
    pos += n;
  }
  Take(pieces, KeyDecoder::kEscapeTimeout, &b);
  Check(a == b);
  Check(a.size() <= input.size());

  // With time passing between the pieces, timeouts fall anywhere.
  KeyDecoder timed(utf8);
  timed.ExpectCursorReport(cpr);
  timed.ExpectStyleReport(style);
  timed.ExpectColourReport(colour);
  std::vector<std::uint64_t> c;
  Millis now = 0;
  for (std::size_t pos = 0; pos < input.size();) {
    state = state * 1103515245u + 12345u;
    std::size_t n = 1 + (state >> 16) % 8;
    now += static_cast<Millis>((state >> 8) % 64);
    timed.Feed(input.substr(pos, n), now);
    if (auto deadline = timed.Deadline()) Check(*deadline > now && *deadline <= now + 50);
    Take(timed, now, &c);
    if ((state & 0x100) != 0) timed.ExpectCursorReport(!cpr);
    pos += n;
  }
  if (auto deadline = timed.Deadline()) {
    Take(timed, *deadline, &c);
    Check(!timed.Deadline());
  }
  Check(c.size() <= input.size());
  return 0;
}
