// The key table's own copies of the codes of <windows.h>, checked equal.

#include "host/win/console_key_codes.h"

#include <windows.h>

namespace lapscope::win_key {

// A code that differs from the system's stops the build here instead of mapping a key wrongly at
// run time.
static_assert(kCancel == VK_CANCEL && kTab == VK_TAB && kPause == VK_PAUSE && kSpace == VK_SPACE);
static_assert(kPrior == VK_PRIOR && kNext == VK_NEXT && kEnd == VK_END && kHome == VK_HOME);
static_assert(kLeft == VK_LEFT && kUp == VK_UP && kRight == VK_RIGHT && kDown == VK_DOWN);
static_assert(kSnapshot == VK_SNAPSHOT && kInsert == VK_INSERT && kDelete == VK_DELETE);
// MapConsoleKey counts F1 to F10 as an offset from kF1: 0x74 gives 4, so the run's two ends are
// enough here.
static_assert(kF1 == VK_F1 && kF10 == VK_F10 && kF11 == VK_F11 && kF12 == VK_F12);
static_assert(kNumLock == VK_NUMLOCK && kOemPlus == VK_OEM_PLUS && kOemMinus == VK_OEM_MINUS);
static_assert(kRightAlt == RIGHT_ALT_PRESSED && kLeftAlt == LEFT_ALT_PRESSED);
static_assert(kRightCtrl == RIGHT_CTRL_PRESSED && kLeftCtrl == LEFT_CTRL_PRESSED && kShift == SHIFT_PRESSED);

}  // namespace lapscope::win_key
