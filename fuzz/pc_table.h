#pragma once
// The extended codes of the PC table, as the fuzz targets of the keyboards
// check what comes out.

#include "host/extended_codes.h"

namespace lapscope_fuzz {

inline bool InPcTable(int code) {
  namespace ext = lapscope::ext;
  return code == ext::kCtrl2 || code == ext::kShiftTab || (code >= ext::kAltQ && code <= ext::kAltP) ||
         (code >= ext::kAltA && code <= ext::kAltL) || (code >= ext::kAltZ && code <= ext::kAltM) ||
         (code >= ext::kF1 && code <= ext::kF10) || (code >= ext::kHome && code <= ext::kPgUp) ||
         code == ext::kLeft || code == ext::kRight || (code >= ext::kEnd && code <= ext::kAltF12);
}

}  // namespace lapscope_fuzz
