// The keys of every terminal, row by row of key_tables.cc, through the
// decoder that finds their sequences.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "host/extended_codes.h"
#include "host/testing/decode_expect.h"
#include "host/tty/key_decoder.h"

namespace lapscope {
namespace {

using testing::Ch;
using testing::ExpectDecodes;
using testing::Ext;

// One row of a key table: the bytes a terminal sends and the one event they must give, as the text
// Ch and Ext build or a plain word such as "pause". The table tests hand each row to
// ExpectDecodes. The two flags have defaults, so a row names them only where it differs.
struct KeyCase {
  const char* name;
  // The Ctrl+Space row is a single zero byte and gives its length itself, since a bare literal
  // would be measured up to that zero and come out empty. The views point at string literals,
  // which outlive the table.
  std::string_view bytes;
  // Owned, not a view, because some rows build it at run time, such as "printer " +
  // Ext(ext::kCtrlPrtSc).
  std::string expected;
  // Decides how bytes above 127 are read: with it C3 9F is one character, 0xE1 in code page 437;
  // without it a lone C3 is already the character 0xC3.
  bool utf8 = true;
  // Settles a form with two meanings: ESC [ 1 ; 2 R is a report of row 1, column 2 when this is
  // set, and Shift+F3 when it is not.
  bool cpr = false;
};

// The forms that different terminals send for one key must end in one code: F1 comes as ESC O P,
// ESC [ 11 ~ or ESC [ [ A, and each row expects ext::kF1.
TEST(KeyDecoder, AcceptedKeys) {
  // The parameter after the semicolon is one more than the sum of the modifier bits, Shift 1, Alt
  // 2, Ctrl 4, Meta 8: in ESC [ 15 ; 5 ~ the 5 is 1 + 4, so Ctrl+F5. rxvt marks the modifier by
  // the last character instead, ^ for Ctrl and $ for Shift, or by a second ESC in front for Alt.
  // Some rows write ESC as \033 because a \x escape swallows every hex digit that follows, as in
  // "\x1ba", while an octal one ends after three digits.
  const KeyCase cases[] = {
      // Character keys pass as themselves, control bytes included.
      {"a", "a", Ch('a')},
      {"Enter", "\r", Ch(13)},
      {"Ctrl+J", "\n", Ch(10)},
      {"Tab", "\t", Ch(9)},
      {"Ctrl+C", "\x03", Ch(3)},
      {"Ctrl+H", "\x08", Ch(8)},
      {"host Backspace", "\x7f", Ch(8)},
      {"Ctrl+Space", std::string_view("\0", 1), Ext(ext::kCtrl2)},
      {"Ctrl+Backslash", "\x1c", Ch(28)},
      // F1-F4.
      {"xterm F1", "\x1bOP", Ext(ext::kF1)},
      {"xterm F2", "\x1bOQ", Ext(ext::kF1 + 1)},
      {"xterm F3", "\x1bOR", Ext(ext::kF1 + 2)},
      {"xterm F4", "\x1bOS", Ext(ext::kF1 + 3)},
      {"rxvt F1", "\x1b[11~", Ext(ext::kF1)},
      {"rxvt F2", "\x1b[12~", Ext(ext::kF1 + 1)},
      {"rxvt F3", "\x1b[13~", Ext(ext::kF1 + 2)},
      {"rxvt F4", "\x1b[14~", Ext(ext::kF1 + 3)},
      {"linux F1", "\x1b[[A", Ext(ext::kF1)},
      {"linux F2", "\x1b[[B", Ext(ext::kF1 + 1)},
      {"linux F3", "\x1b[[C", Ext(ext::kF1 + 2)},
      {"linux F4", "\x1b[[D", Ext(ext::kF1 + 3)},
      {"linux F5", "\x1b[[E", Ext(ext::kF1 + 4)},
      // F5-F12.
      {"F5", "\x1b[15~", Ext(ext::kF1 + 4)},
      {"F6", "\x1b[17~", Ext(ext::kF1 + 5)},
      {"F7", "\x1b[18~", Ext(ext::kF1 + 6)},
      {"F8", "\x1b[19~", Ext(ext::kF1 + 7)},
      {"F9", "\x1b[20~", Ext(ext::kF1 + 8)},
      {"F10", "\x1b[21~", Ext(ext::kF10)},
      {"F11", "\x1b[23~", Ext(ext::kF11)},
      {"F12", "\x1b[24~", Ext(ext::kF12)},
      // Shift with F-keys.
      {"xterm Shift+F1", "\x1b[1;2P", Ext(ext::kShiftF1)},
      {"xterm Shift+F2", "\x1b[1;2Q", Ext(ext::kShiftF1 + 1)},
      {"xterm Shift+F3", "\x1b[1;2R", Ext(ext::kShiftF1 + 2)},
      {"xterm Shift+F4", "\x1b[1;2S", Ext(ext::kShiftF1 + 3)},
      {"konsole Shift+F1", "\x1bO2P", Ext(ext::kShiftF1)},
      {"konsole Shift+F4", "\x1bO2S", Ext(ext::kShiftF1 + 3)},
      {"tmux Shift+F1", "\x1bO1;2P", Ext(ext::kShiftF1)},
      {"xterm Shift+F5", "\x1b[15;2~", Ext(ext::kShiftF1 + 4)},
      {"xterm Shift+F6", "\x1b[17;2~", Ext(ext::kShiftF1 + 5)},
      {"xterm Shift+F10", "\x1b[21;2~", Ext(ext::kShiftF10)},
      {"xterm Shift+F11", "\x1b[23;2~", Ext(ext::kShiftF11)},
      {"xterm Shift+F12", "\x1b[24;2~", Ext(ext::kShiftF12)},
      {"rxvt Shift+F1 reads as F11", "\x1b[23~", Ext(ext::kF11)},
      {"rxvt Shift+F2 reads as F12", "\x1b[24~", Ext(ext::kF12)},
      {"rxvt Shift+F3", "\x1b[25~", Ext(ext::kShiftF1 + 2)},
      {"rxvt Shift+F4", "\x1b[26~", Ext(ext::kShiftF1 + 3)},
      {"rxvt Shift+F5", "\x1b[28~", Ext(ext::kShiftF1 + 4)},
      {"rxvt Shift+F6", "\x1b[29~", Ext(ext::kShiftF1 + 5)},
      {"rxvt Shift+F7", "\x1b[31~", Ext(ext::kShiftF1 + 6)},
      {"rxvt Shift+F8", "\x1b[32~", Ext(ext::kShiftF1 + 7)},
      {"rxvt Shift+F9", "\x1b[33~", Ext(ext::kShiftF1 + 8)},
      {"rxvt Shift+F10", "\x1b[34~", Ext(ext::kShiftF10)},
      {"rxvt Shift+F11", "\x1b[23$", Ext(ext::kShiftF11)},
      {"rxvt Shift+F12", "\x1b[24$", Ext(ext::kShiftF12)},
      // Ctrl with F-keys.
      {"xterm Ctrl+F1", "\x1b[1;5P", Ext(ext::kCtrlF1)},
      {"xterm Ctrl+F4", "\x1b[1;5S", Ext(ext::kCtrlF1 + 3)},
      {"konsole Ctrl+F2", "\x1bO5Q", Ext(ext::kCtrlF1 + 1)},
      {"tmux Ctrl+F3", "\x1bO1;5R", Ext(ext::kCtrlF1 + 2)},
      {"xterm Ctrl+F5", "\x1b[15;5~", Ext(ext::kCtrlF1 + 4)},
      {"xterm Ctrl+F10", "\x1b[21;5~", Ext(ext::kCtrlF10)},
      {"xterm Ctrl+F11", "\x1b[23;5~", Ext(ext::kCtrlF11)},
      {"xterm Ctrl+F12", "\x1b[24;5~", Ext(ext::kCtrlF12)},
      {"rxvt Ctrl+F1", "\x1b[11^", Ext(ext::kCtrlF1)},
      {"rxvt Ctrl+F5", "\x1b[15^", Ext(ext::kCtrlF1 + 4)},
      {"rxvt Ctrl+F10", "\x1b[21^", Ext(ext::kCtrlF10)},
      {"rxvt Ctrl+F11", "\x1b[23^", Ext(ext::kCtrlF11)},
      {"rxvt Ctrl+F12", "\x1b[24^", Ext(ext::kCtrlF12)},
      // Alt with F-keys.
      {"xterm Alt+F1", "\x1b[1;3P", Ext(ext::kAltF1)},
      {"xterm Alt+F4", "\x1b[1;3S", Ext(ext::kAltF1 + 3)},
      {"konsole Alt+F2", "\x1bO3Q", Ext(ext::kAltF1 + 1)},
      {"xterm Alt+F5", "\x1b[15;3~", Ext(ext::kAltF1 + 4)},
      {"xterm Alt+F10", "\x1b[21;3~", Ext(ext::kAltF10)},
      {"xterm Alt+F11", "\x1b[23;3~", Ext(ext::kAltF11)},
      {"xterm Alt+F12", "\x1b[24;3~", Ext(ext::kAltF12)},
      {"Meta+F1 as Alt", "\x1b[1;9P", Ext(ext::kAltF1)},
      {"rxvt Alt+F1", "\x1b\x1b[11~", Ext(ext::kAltF1)},
      {"rxvt Alt+F12", "\x1b\x1b[24~", Ext(ext::kAltF12)},
      {"ESC-prefixed Alt+F1", "\x1b\x1bOP", Ext(ext::kAltF1)},
      {"linux Alt+F5", "\x1b\x1b[[E", Ext(ext::kAltF1 + 4)},
      // Cursor keys, normal and application mode.
      {"Up", "\x1b[A", Ext(ext::kUp)},
      {"Down", "\x1b[B", Ext(ext::kDown)},
      {"Right", "\x1b[C", Ext(ext::kRight)},
      {"Left", "\x1b[D", Ext(ext::kLeft)},
      {"app Up", "\x1bOA", Ext(ext::kUp)},
      {"app Down", "\x1bOB", Ext(ext::kDown)},
      {"app Right", "\x1bOC", Ext(ext::kRight)},
      {"app Left", "\x1bOD", Ext(ext::kLeft)},
      {"Up with modifier 1", "\x1b[1;1A", Ext(ext::kUp)},
      {"xterm Home", "\x1b[H", Ext(ext::kHome)},
      {"xterm End", "\x1b[F", Ext(ext::kEnd)},
      {"app Home", "\x1bOH", Ext(ext::kHome)},
      {"app End", "\x1bOF", Ext(ext::kEnd)},
      {"linux/tmux Home", "\x1b[1~", Ext(ext::kHome)},
      {"linux/tmux End", "\x1b[4~", Ext(ext::kEnd)},
      {"rxvt Home", "\x1b[7~", Ext(ext::kHome)},
      {"rxvt End", "\x1b[8~", Ext(ext::kEnd)},
      {"Ins", "\x1b[2~", Ext(ext::kIns)},
      {"Del", "\x1b[3~", Ext(ext::kDel)},
      {"PgUp", "\x1b[5~", Ext(ext::kPgUp)},
      {"PgDn", "\x1b[6~", Ext(ext::kPgDn)},
      // Ctrl with the cursor keys the PC keyboard has codes for.
      {"xterm Ctrl+Left", "\x1b[1;5D", Ext(ext::kCtrlLeft)},
      {"xterm Ctrl+Right", "\x1b[1;5C", Ext(ext::kCtrlRight)},
      {"xterm Ctrl+End", "\x1b[1;5F", Ext(ext::kCtrlEnd)},
      {"xterm Ctrl+Home", "\x1b[1;5H", Ext(ext::kCtrlHome)},
      {"xterm Ctrl+PgUp", "\x1b[5;5~", Ext(ext::kCtrlPgUp)},
      {"xterm Ctrl+PgDn", "\x1b[6;5~", Ext(ext::kCtrlPgDn)},
      {"tmux Ctrl+End", "\x1b[4;5~", Ext(ext::kCtrlEnd)},
      {"tmux Ctrl+Home", "\x1b[1;5~", Ext(ext::kCtrlHome)},
      {"rxvt Ctrl+Left", "\x1bOd", Ext(ext::kCtrlLeft)},
      {"rxvt Ctrl+Right", "\x1bOc", Ext(ext::kCtrlRight)},
      {"rxvt Ctrl+Home", "\x1b[7^", Ext(ext::kCtrlHome)},
      {"rxvt Ctrl+End", "\x1b[8^", Ext(ext::kCtrlEnd)},
      {"rxvt Ctrl+PgUp", "\x1b[5^", Ext(ext::kCtrlPgUp)},
      {"rxvt Ctrl+PgDn", "\x1b[6^", Ext(ext::kCtrlPgDn)},
      {"Shift+Tab", "\x1b[Z", Ext(ext::kShiftTab)},
      {"Linux console Shift+Tab", "\x1b\t", Ext(ext::kShiftTab)},
      // Alt with letters, digits, minus and equals.
      {"Alt+q", "\x1bq", Ext(ext::kAltQ)},
      {"Alt+p", "\x1bp", Ext(ext::kAltP)},
      {"Alt+P (ESC P is no DCS from a keyboard)", "\x1bP", Ext(ext::kAltP)},
      {"Alt+a", "\033a", Ext(ext::kAltA)},
      {"Alt+l", "\x1bl", Ext(ext::kAltL)},
      {"Alt+z", "\x1bz", Ext(ext::kAltZ)},
      {"Alt+X", "\x1bX", Ext(ext::kAltZ + 1)},
      {"Alt+m", "\x1bm", Ext(ext::kAltM)},
      {"Alt+1", "\0331", Ext(ext::kAlt1)},
      {"Alt+9", "\0339", Ext(ext::kAlt1 + 8)},
      {"Alt+0", "\0330", Ext(ext::kAlt0)},
      {"Alt+Minus", "\x1b-", Ext(ext::kAltMinus)},
      {"Alt+Equals", "\x1b=", Ext(ext::kAltEquals)},
      // Keypad in application mode.
      {"app keypad Enter", "\x1bOM", Ch(13)},
      {"app keypad 0", "\x1bOp", Ch('0')},
      {"app keypad 9", "\x1bOy", Ch('9')},
      {"app keypad *", "\x1bOj", Ch('*')},
      // UTF-8 to code page 437.
      {"e acute", "\xc3\xa9", Ch(0x82)},
      {"sharp s", "\xc3\x9f", Ch(0xE1)},
      {"beta for sharp s", "\xce\xb2", Ch(0xE1)},
      {"superscript two is 253", "\xc2\xb2", Ch(253)},
      {"light shade", "\xe2\x96\x91", Ch(0xB0)},
      {"no-break space", "\xc2\xa0", Ch(0xFF)},
      {"smiley", "\xe2\x98\xba", Ch(0x01)},
      // Without UTF-8 every byte above 127 is a character as it is.
      {"8-bit e acute", "\x82", Ch(0x82), false},
      {"8-bit 253", "\xfd", Ch(253), false},
      {"8-bit CSI byte", "\x9b", Ch(0x9B), false},
      {"8-bit after UTF-8 lead", "\xc3", Ch(0xC3), false},
      // Events that are no keys.
      {"linux Pause", "\x1b[P", "pause"},
      {"device attributes", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", "da"},
      {"device attributes short", "\x1b[?6c", "da"},
      {"cursor report", "\x1b[12;40R", "cpr 12,40", true, true},
      {"cursor report row 1", "\x1b[1;2R", "cpr 1,2", true, true},
      {"modified F3 without a question", "\x1b[1;5R", Ext(ext::kCtrlF1 + 2)},
  };
  // The flags must come from the row: the 8-bit rows need UTF-8 off and the cursor reports need
  // cpr on. The list holds one event, so a sequence whose tail leaked out as characters would not
  // match.
  for (const auto& c : cases) ExpectDecodes(c.name, c.bytes, c.utf8, c.cpr, {c.expected});
}

// The keyboard protocol's forms (kitty, and foot, WezTerm, Alacritty under
// it) give the keys their legacy forms give, split across reads or not; the
// lock keys' modifier bits and the sub-parameters count for nothing.
TEST(KeyDecoder, KeyboardProtocolForms) {
  // The first number is the key's code point, the second one more than the modifier bits, where
  // Meta is 32, Caps Lock 64 and Num Lock 128: 69 is 1 + 4 + 64 and 133 is 1 + 4 + 128, both plain
  // Ctrl here. Ctrl with a letter keeps the low five bits, so 97 gives 1 and 122 gives 26. Digits
  // and minus do not follow that rule: Ctrl+6 is 30, though the low five bits of 54 make 22. The
  // keypad digits count up from 57399, so 57408 is 9.
  const KeyCase cases[] = {
      {"Esc", "\x1b[27u", Ch(27)},
      {"Esc with its modifier", "\x1b[27;1u", Ch(27)},
      {"Shift+Esc", "\x1b[27;2u", Ch(27)},
      {"Enter", "\x1b[13u", Ch(13)},
      {"Ctrl+Enter", "\x1b[13;5u", Ch(10)},
      {"Tab", "\x1b[9u", Ch(9)},
      {"Shift+Tab", "\x1b[9;2u", Ext(ext::kShiftTab)},
      {"Backspace", "\x1b[127u", Ch(8)},
      {"Ctrl+Backspace", "\x1b[127;5u", Ch(8)},
      {"Ctrl+C", "\x1b[99;5u", Ch(3)},
      {"Ctrl+A", "\x1b[97;5u", Ch(1)},
      {"Ctrl+Z", "\x1b[122;5u", Ch(26)},
      {"Ctrl+Shift+A", "\x1b[97;6u", Ch(1)},
      {"Ctrl+A with Caps Lock", "\x1b[97;69u", Ch(1)},
      {"Ctrl+A with Num Lock", "\x1b[97;133u", Ch(1)},
      {"Ctrl+A with its alternate key", "\x1b[97:65;5u", Ch(1)},
      {"Ctrl+A repeated", "\x1b[97;5:2u", Ch(1)},
      {"Ctrl+A pressed", "\x1b[97;5:1u", Ch(1)},
      {"Ctrl+A with its text", "\x1b[97;5;1u", Ch(1)},
      {"Ctrl+2", "\x1b[50;5u", Ext(ext::kCtrl2)},
      {"Ctrl+Space", "\x1b[32;5u", Ext(ext::kCtrl2)},
      {"Ctrl+@", "\x1b[64;5u", Ext(ext::kCtrl2)},
      {"Ctrl+[", "\x1b[91;5u", Ch(27)},
      {"Ctrl+Backslash", "\x1b[92;5u", Ch(28)},
      {"Ctrl+]", "\x1b[93;5u", Ch(29)},
      {"Ctrl+6", "\x1b[54;5u", Ch(30)},
      {"Ctrl+Minus", "\x1b[45;5u", Ch(31)},
      {"a", "\x1b[97u", Ch('a')},
      {"Shift+a", "\x1b[97;2u", Ch('A')},
      {"Alt+Q", "\x1b[113;3u", Ext(16)},
      {"Alt+Shift+Q", "\x1b[113;4u", Ext(16)},
      {"Meta+Q", "\x1b[113;33u", Ext(16)},
      {"Alt+M", "\x1b[109;3u", Ext(50)},
      {"Alt+1", "\x1b[49;3u", Ext(ext::kAlt1)},
      {"Alt+0", "\x1b[48;3u", Ext(ext::kAlt0)},
      {"Alt+Minus", "\x1b[45;3u", Ext(ext::kAltMinus)},
      {"Alt+Equals", "\x1b[61;3u", Ext(ext::kAltEquals)},
      // The keypad, NumLock on and off.
      {"keypad 0", "\x1b[57399u", Ch('0')},
      {"keypad 9 with Num Lock", "\x1b[57408;129u", Ch('9')},
      {"keypad .", "\x1b[57409u", Ch('.')},
      {"keypad /", "\x1b[57410u", Ch('/')},
      {"keypad *", "\x1b[57411u", Ch('*')},
      {"keypad -", "\x1b[57412u", Ch('-')},
      {"keypad +", "\x1b[57413u", Ch('+')},
      {"keypad Enter", "\x1b[57414u", Ch(13)},
      {"keypad =", "\x1b[57415u", Ch('=')},
      {"keypad Left", "\x1b[57417u", Ext(ext::kLeft)},
      {"keypad Right", "\x1b[57418u", Ext(ext::kRight)},
      {"keypad Up", "\x1b[57419u", Ext(ext::kUp)},
      {"keypad Down", "\x1b[57420u", Ext(ext::kDown)},
      {"keypad PgUp", "\x1b[57421u", Ext(ext::kPgUp)},
      {"keypad PgDn", "\x1b[57422u", Ext(ext::kPgDn)},
      {"keypad Home", "\x1b[57423u", Ext(ext::kHome)},
      {"keypad End", "\x1b[57424u", Ext(ext::kEnd)},
      {"keypad Ins", "\x1b[57425u", Ext(ext::kIns)},
      {"keypad Del", "\x1b[57426u", Ext(ext::kDel)},
      {"Ctrl+keypad Left", "\x1b[57417;5u", Ext(ext::kCtrlLeft)},
      {"Ctrl+keypad PgUp", "\x1b[57421;5u", Ext(ext::kCtrlPgUp)},
      {"Ctrl+keypad End", "\x1b[57424;5u", Ext(ext::kCtrlEnd)},
      // The rest of the extended-code table comes in the legacy forms
      // under the protocol too (modified ones with 1 ; m).
      {"F1", "\x1bOP", Ext(ext::kF1)},
      {"Ctrl+F1", "\x1b[1;5P", Ext(ext::kCtrlF1)},
      {"F3", "\x1b[13~", Ext(ext::kF1 + 2)},
      {"Alt+F3", "\x1b[13;3~", Ext(ext::kAltF1 + 2)},
      {"Shift+F12", "\x1b[24;2~", Ext(ext::kShiftF11 + 1)},
      {"Ctrl+Right", "\x1b[1;5C", Ext(ext::kCtrlRight)},
      {"Ctrl+Home", "\x1b[1;5H", Ext(ext::kCtrlHome)},
      {"Ctrl+PgDn", "\x1b[6;5~", Ext(ext::kCtrlPgDn)},
      {"Shift+Tab legacy", "\x1b[Z", Ext(ext::kShiftTab)},
      // The PC's own keys.
      {"Ctrl+Pause", "\x1b[57362;5u", "break"},
      {"Ctrl+Pause with Num Lock", "\x1b[57362;133u", "break"},
      {"Ctrl+ScrollLock", "\x1b[57359;5u", "break"},
      {"Pause", "\x1b[57362u", "pause"},
      {"Ctrl+NumLock", "\x1b[57360;5u", "pause"},
      {"Ctrl+PrtSc", "\x1b[57361;5u", "printer " + Ext(ext::kCtrlPrtSc)},
      // The answer to CSI ? u.
      {"flags", "\x1b[?1u", "flags"},
      {"no flags", "\x1b[?0u", "flags"},
  };
  // No row here sets a flag, so all run with UTF-8 on and cpr off. Both replies about the
  // protocol's flags expect the same word, so the value they carry is not checked here.
  for (const auto& c : cases) ExpectDecodes(c.name, c.bytes, c.utf8, c.cpr, {c.expected});
}

// In keypad transmit mode the cursor keys and the keypad come as SS3
// sequences (st, xterm); the keypad gives what a PC's keypad gives with
// NumLock on.
TEST(KeyDecoder, KeypadTransmitModeForms) {
  // Most keypad characters arrive as their own code plus 64: '*' is 42 and comes as 106, 'j'; '0'
  // is 48 and comes as 112, 'p'; Enter is 13 and comes as 77, 'M'. The equals sign, sent as 'X',
  // breaks that pattern. Case matters in the last character: ESC O q is the keypad's 1, while ESC
  // O Q in the first table is F2.
  const KeyCase cases[] = {
      {"Up", "\x1bOA", Ext(ext::kUp)},
      {"Down", "\x1bOB", Ext(ext::kDown)},
      {"Right", "\x1bOC", Ext(ext::kRight)},
      {"Left", "\x1bOD", Ext(ext::kLeft)},
      {"Home", "\x1bOH", Ext(ext::kHome)},
      {"End", "\x1bOF", Ext(ext::kEnd)},
      {"st Insert", "\x1b[2~", Ext(ext::kIns)},
      {"st Delete", "\x1b[3~", Ext(ext::kDel)},
      {"Enter", "\x1bOM", Ch(13)},
      {"=", "\x1bOX", Ch('=')},
      {"*", "\x1bOj", Ch('*')},
      {"+", "\x1bOk", Ch('+')},
      {",", "\x1bOl", Ch(',')},
      {"-", "\x1bOm", Ch('-')},
      {".", "\x1bOn", Ch('.')},
      {"/", "\x1bOo", Ch('/')},
      {"0", "\x1bOp", Ch('0')},
      {"1", "\x1bOq", Ch('1')},
      {"2", "\x1bOr", Ch('2')},
      {"3", "\x1bOs", Ch('3')},
      {"4", "\x1bOt", Ch('4')},
      {"5", "\x1bOu", Ch('5')},
      {"6", "\x1bOv", Ch('6')},
      {"7", "\x1bOw", Ch('7')},
      {"8", "\x1bOx", Ch('8')},
      {"9", "\x1bOy", Ch('9')},
  };
  // The call says nothing about the keypad's mode, so these forms have to be understood without
  // being announced.
  for (const auto& c : cases) ExpectDecodes(c.name, c.bytes, c.utf8, c.cpr, {c.expected});
}

// The answer to OSC 12 ; ?, with ST or BEL, while it is awaited: a colour
// made of a colour's characters only, for it goes back to the terminal.
TEST(KeyDecoder, CursorColourReply) {
  // ST is ESC and a backslash, so the x after it is a key typed behind the reply. Seeing Ch('x')
  // next shows that the whole terminator was consumed and key reading resumed. The last argument
  // marks the reply as awaited; the final call of this test leaves it out.
  ExpectDecodes("ST", "\x1b]12;rgb:0000/ffff/0000\x1b\\x", true, false,
                {"colour rgb:0000/ffff/0000", Ch('x')}, false, true);
  // BEL ends the reply and must not come out as a key, Ch(7), as it does where the reply was
  // broken off.
  ExpectDecodes("BEL", "\x1b]12;rgb:ffff/ffff/ffff\ax", true, false, {"colour rgb:ffff/ffff/ffff", Ch('x')},
                false, true);
  // The colour is passed on as the terminal wrote it, so the # form is not turned into the rgb:
  // form.
  ExpectDecodes("a name", "\x1b]12;#00ff00\ax", true, false, {"colour #00ff00", Ch('x')}, false, true);
  // Broken off by an ESC: no colour, and the rest reads as keys do.
  ExpectDecodes("control bytes", "\x1b]12;rgb\x1b[31m\ax", true, false, {Ch(7), Ch('x')}, false, true);
  // Only number 12 is awaited. A reply with number 11 is swallowed whole, its BEL included, and
  // neither a colour nor stray characters may appear before the x.
  ExpectDecodes("another number", "\x1b]11;rgb:0/0/0\ax", true, false, {Ch('x')}, false, true);
  // A reply without any colour text gives no event at all, rather than an empty colour.
  ExpectDecodes("empty", "\x1b]12;\ax", true, false, {Ch('x')}, false, true);
  // Not awaited: ESC ] is Alt+], no PC key.
  ExpectDecodes("not awaited", "\x1b]x", true, false, {Ch('x')});
}

// Checks every letter, where the first table only samples a few, and in both cases, since Shift
// makes no difference to an Alt code.
TEST(KeyDecoder, AltLettersFollowTheKeyboardRows) {
  // The codes are the PC's scan codes, which follow the key's place and not the alphabet: 16 to 25
  // for the top letter row, 30 to 38 for the middle one, 44 to 50 for the bottom one. The numbers
  // between the rows belong to keys that are not letters.
  const std::pair<char, int> letters[] = {
      {'q', 16}, {'w', 17}, {'e', 18}, {'r', 19}, {'t', 20}, {'y', 21}, {'u', 22}, {'i', 23}, {'o', 24},
      {'p', 25}, {'a', 30}, {'s', 31}, {'d', 32}, {'f', 33}, {'g', 34}, {'h', 35}, {'j', 36}, {'k', 37},
      {'l', 38}, {'z', 44}, {'x', 45}, {'c', 46}, {'v', 47}, {'b', 48}, {'n', 49}, {'m', 50},
  };
  for (auto [letter, code] : letters) {
    // The capital is found by distance, 'q' - 'a' + 'A' being 113 - 97 + 65 = 81, 'Q'. The cast is
    // needed because the sum is an int, and a braced list of a char and an int has no common type
    // for the loop to deduce.
    for (char c : {letter, static_cast<char>(letter - 'a' + 'A')}) {
      std::string bytes = std::string("\x1b") + c;
      // Only the capital is left out; ESC o is still checked and gives 24. ESC O starts the SS3
      // forms, such as ESC O P for F1, so these two bytes alone do not settle which key it is.
      if (c == 'O') continue;  // ESC O waits for a sequence; see the timing tests
      // The bytes double as the case's name, so a failure shows which letter and which case it
      // was.
      ExpectDecodes(bytes, bytes, true, false, {Ext(code)});
    }
  }
}

}  // namespace
}  // namespace lapscope
