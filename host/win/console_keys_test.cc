/*
 * Checks MapConsoleKey and KeyRepeatsHeld on values built by hand, so no console is opened and the
 * tests can run in any order. The first test walks a table of events and compares both halves of
 * each result, the key and the request. The second sweeps the characters from 0x80 up to the
 * surrogates with no key code or modifier, which leaves the character alone to decide. The last
 * counts the repeats of a held key against a bound of 4,096.
 */
#include "host/win/console_keys.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "host/extended_codes.h"

namespace lapscope {
namespace {

constexpr std::uint32_t kShift = SHIFT_PRESSED;
constexpr std::uint32_t kCtrl = LEFT_CTRL_PRESSED;
constexpr std::uint32_t kAlt = LEFT_ALT_PRESSED;
// Windows reports AltGr as right Alt together with left Ctrl, so these bits must not be taken for
// an Alt or Ctrl combination: with Q and the character @ the key is @, not Alt+Q.
constexpr std::uint32_t kAltGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
// Set for the arrow and navigation keys beside the numeric keypad; the table has Home with and
// without it and expects the same key.
constexpr std::uint32_t kGrey = ENHANCED_KEY;

// An empty key or request means that the event must give none, not that it goes unchecked: an
// empty optional equals only another empty one.
struct KeyCase {
  const char* name;
  ConsoleKeyEvent event;
  std::optional<PcKey> key;
  std::optional<Request> request;
};

PcKey Char(std::uint8_t c) { return PcKey{false, c}; }

// An event is written as virtual key, scan code, character and control state. Rows with both codes
// 0 rest on the character: U+00E9 must give 0x82. Ctrl+Space and Alt+Q carry a character too, yet
// expect an extended code, so the character cannot simply win. Shift, Ctrl and Alt codes of F1 to
// F10 are counted from the F1 of their group, Shift+F3 being kShiftF1 + 2, while F11 and F12 have
// constants of their own. Only Ctrl+PrtSc expects a key and a request together.
const KeyCase kCases[] = {
    {"a letter", {'A', 0x1E, u'a', 0}, Char('a'), {}},
    {"a capital", {'A', 0x1E, u'A', kShift}, Char('A'), {}},
    {"Enter", {VK_RETURN, 0x1C, u'\r', 0}, Char(13), {}},
    {"Ctrl+Enter", {VK_RETURN, 0x1C, u'\n', kCtrl}, Char(10), {}},
    {"Esc", {VK_ESCAPE, 0x01, u'\x1b', 0}, Char(27), {}},
    {"Backspace", {VK_BACK, 0x0E, u'\b', 0}, Char(8), {}},
    {"Tab", {VK_TAB, 0x0F, u'\t', 0}, Char(9), {}},
    {"Shift+Tab", {VK_TAB, 0x0F, u'\t', kShift}, ExtendedKey(ext::kShiftTab), {}},
    {"Ctrl+C is the key 3", {'C', 0x2E, u'\x03', kCtrl}, Char(3), {}},
    {"Ctrl+2", {'2', 0x03, 0, kCtrl}, ExtendedKey(ext::kCtrl2), {}},
    {"Ctrl+Space", {VK_SPACE, 0x39, u' ', kCtrl}, ExtendedKey(ext::kCtrl2), {}},
    {"a glyph of code page 437", {0, 0, u'\u00e9', 0}, Char(0x82), {}},
    {"a glyph that is a control byte is no key", {0, 0, u'\u00a7', 0}, {}, {}},
    {"a character without a glyph is no key", {0, 0, u'\u20ac', 0}, {}, {}},
    {"half a surrogate pair is no key", {0, 0, u'\xd83d', 0}, {}, {}},
    {"AltGr gives the layout's character", {'Q', 0x10, u'@', kAltGr}, Char('@'), {}},
    {"F1", {VK_F1, 0x3B, 0, 0}, ExtendedKey(ext::kF1), {}},
    {"F10", {VK_F10, 0x44, 0, 0}, ExtendedKey(ext::kF10), {}},
    {"Shift+F3", {VK_F3, 0x3D, 0, kShift}, ExtendedKey(ext::kShiftF1 + 2), {}},
    {"Ctrl+F5", {VK_F5, 0x3F, 0, kCtrl}, ExtendedKey(ext::kCtrlF1 + 4), {}},
    {"Alt+F4", {VK_F4, 0x3E, 0, kAlt}, ExtendedKey(ext::kAltF1 + 3), {}},
    {"F11", {VK_F11, 0x57, 0, 0}, ExtendedKey(ext::kF11), {}},
    {"Shift+F12", {VK_F12, 0x58, 0, kShift}, ExtendedKey(ext::kShiftF12), {}},
    {"Ctrl+F11", {VK_F11, 0x57, 0, kCtrl}, ExtendedKey(ext::kCtrlF11), {}},
    {"Alt+F12", {VK_F12, 0x58, 0, kAlt}, ExtendedKey(ext::kAltF12), {}},
    {"grey Home", {VK_HOME, 0x47, 0, kGrey}, ExtendedKey(ext::kHome), {}},
    {"keypad Home (NumLock off)", {VK_HOME, 0x47, 0, 0}, ExtendedKey(ext::kHome), {}},
    {"keypad 7 (NumLock on)", {VK_NUMPAD7, 0x47, u'7', NUMLOCK_ON}, Char('7'), {}},
    {"Up", {VK_UP, 0x48, 0, kGrey}, ExtendedKey(ext::kUp), {}},
    {"PgUp", {VK_PRIOR, 0x49, 0, kGrey}, ExtendedKey(ext::kPgUp), {}},
    {"Left", {VK_LEFT, 0x4B, 0, kGrey}, ExtendedKey(ext::kLeft), {}},
    {"Right", {VK_RIGHT, 0x4D, 0, kGrey}, ExtendedKey(ext::kRight), {}},
    {"End", {VK_END, 0x4F, 0, kGrey}, ExtendedKey(ext::kEnd), {}},
    {"Down", {VK_DOWN, 0x50, 0, kGrey}, ExtendedKey(ext::kDown), {}},
    {"PgDn", {VK_NEXT, 0x51, 0, kGrey}, ExtendedKey(ext::kPgDn), {}},
    {"Ins", {VK_INSERT, 0x52, 0, kGrey}, ExtendedKey(ext::kIns), {}},
    {"Del", {VK_DELETE, 0x53, 0, kGrey}, ExtendedKey(ext::kDel), {}},
    {"Shift+Left is Left", {VK_LEFT, 0x4B, 0, kGrey | kShift}, ExtendedKey(ext::kLeft), {}},
    {"Ctrl+Left", {VK_LEFT, 0x4B, 0, kGrey | kCtrl}, ExtendedKey(ext::kCtrlLeft), {}},
    {"Ctrl+Right", {VK_RIGHT, 0x4D, 0, kGrey | kCtrl}, ExtendedKey(ext::kCtrlRight), {}},
    {"Ctrl+Home", {VK_HOME, 0x47, 0, kGrey | kCtrl}, ExtendedKey(ext::kCtrlHome), {}},
    {"Ctrl+End", {VK_END, 0x4F, 0, kGrey | kCtrl}, ExtendedKey(ext::kCtrlEnd), {}},
    {"Ctrl+PgUp", {VK_PRIOR, 0x49, 0, kGrey | kCtrl}, ExtendedKey(ext::kCtrlPgUp), {}},
    {"Ctrl+PgDn", {VK_NEXT, 0x51, 0, kGrey | kCtrl}, ExtendedKey(ext::kCtrlPgDn), {}},
    {"Ctrl+Up is outside the table", {VK_UP, 0x48, 0, kGrey | kCtrl}, {}, {}},
    {"Alt+Left is outside the table", {VK_LEFT, 0x4B, 0, kGrey | kAlt}, {}, {}},
    {"Alt+Q", {'Q', 0x10, u'q', kAlt}, ExtendedKey(ext::kAltQ), {}},
    {"Alt+P", {'P', 0x19, u'p', kAlt}, ExtendedKey(ext::kAltP), {}},
    {"Alt+A", {'A', 0x1E, u'a', kAlt}, ExtendedKey(ext::kAltA), {}},
    {"Alt+L", {'L', 0x26, u'l', kAlt}, ExtendedKey(ext::kAltL), {}},
    {"Alt+Z", {'Z', 0x2C, u'z', kAlt}, ExtendedKey(ext::kAltZ), {}},
    {"Alt+M", {'M', 0x32, u'm', kAlt}, ExtendedKey(ext::kAltM), {}},
    {"Alt+1", {'1', 0x02, u'1', kAlt}, ExtendedKey(ext::kAlt1), {}},
    {"Alt+9", {'9', 0x0A, u'9', kAlt}, ExtendedKey(ext::kAlt1 + 8), {}},
    {"Alt+0", {'0', 0x0B, u'0', kAlt}, ExtendedKey(ext::kAlt0), {}},
    {"Alt+-", {VK_OEM_MINUS, 0x0C, u'-', kAlt}, ExtendedKey(ext::kAltMinus), {}},
    {"Alt+=", {VK_OEM_PLUS, 0x0D, u'=', kAlt}, ExtendedKey(ext::kAltEquals), {}},
    {"a lone Shift is no key", {VK_SHIFT, 0x2A, 0, kShift}, {}, {}},
    {"Ctrl+Break", {VK_CANCEL, 0x46, 0, kCtrl | kGrey}, {}, Request::Break},
    {"Ctrl+Pause", {VK_PAUSE, 0x45, 0, kCtrl}, {}, Request::Break},
    {"Pause", {VK_PAUSE, 0x45, 0, 0}, {}, Request::Pause},
    {"Ctrl+NumLock", {VK_NUMLOCK, 0x45, 0, kCtrl | kGrey}, {}, Request::Pause},
    {"Ctrl+PrtSc", {VK_SNAPSHOT, 0x37, 0, kCtrl | kGrey}, ExtendedKey(ext::kCtrlPrtSc), Request::PrinterCopy},
    {"PrtSc alone is no key", {VK_SNAPSHOT, 0x37, 0, kGrey}, {}, {}},
};

TEST(ConsoleKeysTest, EachKeyEventIsItsPcKey) {
  for (const KeyCase& c : kCases) {
    const ConsoleKeyResult got = MapConsoleKey(c.event);
    EXPECT_EQ(got.key, c.key) << c.name;
    EXPECT_EQ(got.request, c.request) << c.name;
  }
}

TEST(ConsoleKeysTest, EveryCharacterThatComesOutIsALineCharacterOrAnAsciiKey) {
  // Stops before 0xD800, where the surrogates begin, since half a pair is no character; each value
  // below it fits char16_t, so the cast loses nothing.
  for (char32_t c = 0x80; c < 0xD800; ++c) {
    const ConsoleKeyResult got = MapConsoleKey({0, 0, static_cast<char16_t>(c), 0});
    // A character that gives no key passes; only the codes that do come out are held to the rule.
    if (got.key) {
      EXPECT_FALSE(got.key->extended);
      EXPECT_TRUE(IsLineCharacter(got.key->code)) << static_cast<std::uint32_t>(c);
    }
  }
}

// An event may claim 65,535 repeats: the keys held stay within their bound,
// and the key itself is never dropped for its repeats.
TEST(ConsoleKeysTest, AHeldKeysRepeatsFillTheRoomThatIsLeftAndNoMore) {
  struct Case {
    std::uint16_t repeats;
    std::size_t held;
    std::size_t keys;
  };
  // With 4,000 held there is room for 96, so 65,535 repeats give 96. With 4,096 or 5,000 held the
  // room is 0, not a wrapped unsigned difference, and the key itself still counts as 1. A repeat
  // count of 0 gives 1 too.
  for (const Case& c : {Case{0, 0, 1}, Case{1, 0, 1}, Case{5, 0, 5}, Case{65535, 0, 4096},
                        Case{65535, 4000, 96}, Case{65535, 4095, 1}, Case{65535, 4096, 1}, Case{3, 5000, 1}}) {
    EXPECT_EQ(KeyRepeatsHeld(c.repeats, c.held, 4096), c.keys) << c.repeats << " with " << c.held << " held";
  }
}

}  // namespace
}  // namespace lapscope
