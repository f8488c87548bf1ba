// Console key events of any fields to the key table: no memory fault, a key
// only of the PC table or a character that the line holds (ASCII as it
// is, else the code page 437 byte of the character's glyph), a request
// only with its own key, and nothing but Shift, Ctrl and Alt of the control
// state changing what a key is.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/check.h"
#include "fuzz/pc_table.h"
#include "host/cp437.h"
#include "host/extended_codes.h"
#include "host/win/console_key_codes.h"
#include "host/win/console_keys.h"

using lapscope_fuzz::Check;
using lapscope_fuzz::InPcTable;

namespace {

constexpr std::size_t kEventSize = 10;

std::uint32_t Bytes(const std::uint8_t* data, int n) {
  std::uint32_t value = 0;
  for (int i = n - 1; i >= 0; --i) value = (value << 8) | data[i];
  return value;
}

bool Same(const lapscope::ConsoleKeyResult& a, const lapscope::ConsoleKeyResult& b) {
  return a.key == b.key && a.request == b.request;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lapscope;
  namespace wk = win_key;
  for (std::size_t at = 0; at + kEventSize <= size; at += kEventSize) {
    ConsoleKeyEvent event;
    event.virtual_key = static_cast<std::uint16_t>(Bytes(data + at, 2));
    event.scan_code = static_cast<std::uint16_t>(Bytes(data + at + 2, 2));
    event.character = static_cast<char16_t>(Bytes(data + at + 4, 2));
    event.control = Bytes(data + at + 6, 4);
    const ConsoleKeyResult got = MapConsoleKey(event);

    if (got.key && got.key->extended) Check(InPcTable(got.key->code));
    if (got.key && !got.key->extended) {
      const char16_t c = event.character;
      Check(c != 0 && (c < 0xD800 || c > 0xDFFF));
      if (c < 0x80) {
        Check(got.key->code == c);
      } else {
        Check(UnicodeToCp437(c) == got.key->code && IsLineCharacter(got.key->code));
      }
    }
    if (got.request == Request::PrinterCopy) Check(got.key == ExtendedKey(ext::kCtrlPrtSc));
    if (got.request && got.request != Request::PrinterCopy) Check(!got.key);
    if (got.key == ExtendedKey(ext::kCtrlPrtSc)) Check(got.request == Request::PrinterCopy);

    // NumLock, CapsLock, ScrollLock, the grey keys' flag and the rest: no
    // other key; nor the scan code.
    ConsoleKeyEvent plain = event;
    plain.control &= wk::kRightAlt | wk::kLeftAlt | wk::kRightCtrl | wk::kLeftCtrl | wk::kShift;
    plain.scan_code = 0;
    Check(Same(MapConsoleKey(plain), got));
    // Either Ctrl, either Alt: the same.
    ConsoleKeyEvent left = plain;
    if (left.control & wk::kRightCtrl) left.control = (left.control & ~wk::kRightCtrl) | wk::kLeftCtrl;
    if (left.control & wk::kRightAlt) left.control = (left.control & ~wk::kRightAlt) | wk::kLeftAlt;
    Check(Same(MapConsoleKey(left), got));
  }
  return 0;
}
