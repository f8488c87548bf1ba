/*
 * Feeds byte strings and made-up times to a KeyDecoder and compares the events that come out,
 * written as short strings: Ch for a character, Ext for an extended code, and texts such as "da"
 * or "style 2" for the terminal's replies. The table tests go through ExpectDecodes; the timer and
 * reply tests drive a decoder of their own with Feed, Drain and Deadline. Time is just a number
 * handed to those calls, so nothing sleeps, and 49 and 50 sit on either side of kEscapeTimeout. A
 * test that wants a reply recognised has to set the matching Expect flag before it feeds the
 * bytes, since the flag is read during Feed.
 */
#include "host/tty/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/extended_codes.h"
#include "host/testing/decode_expect.h"

namespace lapscope {
namespace {

using Kind = InputEvent::Kind;

using testing::Ch;
using testing::Drain;
using testing::ExpectDecodes;
using testing::Ext;

// The glyphs of the control bytes 1 to 31 and 127, typed as UTF-8: a
// character is never a command, so a glyph whose byte the line editor or
// PrintChar would act on is dropped; the rest are characters. Each row is
// followed by the key x.
TEST(KeyDecoder, GlyphsOfControlBytes) {
  // The number that opens each name is the code page 437 byte the glyph maps to. For the note, E2
  // 99 AA decodes to U+266A and then to byte 13, which IsLineCharacter refuses, so ScanUtf8
  // consumes all three bytes and gives no event. Where a second glyph shares a byte, as U+25C6
  // does with U+2666, it has a row of its own.
  const struct {
    const char* name;
    std::string_view utf8;
    std::vector<std::string> expected;
  } cases[] = {
      {"1 smiley", "\u263A", {Ch(1), Ch('x')}},
      {"2 black smiley, Ctrl+Left", "\u263B", {Ch('x')}},
      {"3 heart, Break", "\u2665", {Ch('x')}},
      {"4 diamond", "\u2666", {Ch(4), Ch('x')}},
      {"4 black diamond, its alternate", "\u25C6", {Ch(4), Ch('x')}},
      {"5 club, Ctrl+End", "\u2663", {Ch('x')}},
      {"6 spade, Ctrl+Right", "\u2660", {Ch('x')}},
      {"7 bullet, the bell", "\u2022", {Ch('x')}},
      {"8 inverse bullet, Backspace", "\u25D8", {Ch('x')}},
      {"9 circle, Tab", "\u25CB", {Ch('x')}},
      {"10 inverse circle, Ctrl+Enter", "\u25D9", {Ch('x')}},
      {"11 male sign, Home", "\u2642", {Ch('x')}},
      {"12 female sign, form feed", "\u2640", {Ch('x')}},
      {"13 note, Enter", "\u266A", {Ch('x')}},
      {"14 double note, End", "\u266B", {Ch('x')}},
      {"15 sun", "\u263C", {Ch(15), Ch('x')}},
      {"15 currency sign, its alternate", "\u00A4", {Ch(15), Ch('x')}},
      {"16 right pointer", "\u25BA", {Ch(16), Ch('x')}},
      {"16 right triangle, its alternate", "\u25B6", {Ch(16), Ch('x')}},
      {"17 left pointer", "\u25C4", {Ch(17), Ch('x')}},
      {"17 left triangle, its alternate", "\u25C0", {Ch(17), Ch('x')}},
      {"18 up-down arrow, Insert", "\u2195", {Ch('x')}},
      {"19 double exclamation", "\u203C", {Ch(19), Ch('x')}},
      {"20 pilcrow, Ctrl+T", "\u00B6", {Ch('x')}},
      {"21 section sign, Esc", "\u00A7", {Ch('x')}},
      {"22 black rectangle", "\u25AC", {Ch(22), Ch('x')}},
      {"23 up-down arrow with base", "\u21A8", {Ch(23), Ch('x')}},
      {"24 up arrow", "\u2191", {Ch(24), Ch('x')}},
      {"25 down arrow", "\u2193", {Ch(25), Ch('x')}},
      {"26 right arrow", "\u2192", {Ch(26), Ch('x')}},
      {"27 left arrow, Esc", "\u2190", {Ch('x')}},
      {"28 right angle, cursor right", "\u221F", {Ch('x')}},
      {"29 left-right arrow, cursor left", "\u2194", {Ch('x')}},
      {"30 up triangle, cursor up", "\u25B2", {Ch('x')}},
      {"31 down triangle, cursor down", "\u25BC", {Ch('x')}},
      {"127 house", "\u2302", {Ch(127), Ch('x')}},
  };
  // The x checks the length consumed as well as the drop: a glyph byte left behind would add to
  // the result, and one taken too many would lose the x.
  for (const auto& c : cases) ExpectDecodes(c.name, std::string(c.utf8) + "x", true, false, c.expected);
}

// Without UTF-8 the glyph's bytes are 8-bit characters, none a control.
TEST(KeyDecoder, GlyphOfEnterWithoutUtf8IsItsBytes) {
  // The same glyph that is dropped as byte 13 in UTF-8 mode. Here Scan never reaches ScanUtf8 and
  // returns each byte as a character of length 1.
  ExpectDecodes("note", "\u266A", false, false, {Ch(0xE2), Ch(0x99), Ch(0xAA)});
}

// The views are built from literals, so a row's bytes end at its first NUL and cannot contain one.
// Rows leave utf8 out unless they need the 8-bit mode.
struct DropCase {
  const char* name;
  std::string_view bytes;
  bool utf8 = true;
};

// Each row is followed by the key x, which must come out alone: the row is
// dropped whole and takes nothing of what follows.
TEST(KeyDecoder, DroppedWhole) {
  // The rows reach "no event" by different routes. Some are well formed but name a key the PC has
  // no code for. "rxvt Shift+Home" depends on ScanCsi ending the key at '$' after plain digits:
  // read as an ordinary intermediate, '$' would take the x as its final byte. In "mode report" the
  // '?' and ';' fail AllDigits, so there '$' is an intermediate and y ends the sequence. In
  // "protocol release" the 3 after the colon is the event type. The malformed UTF-8 rows are
  // refused by the lead byte or by the second byte's range, and the leftover continuation bytes
  // are then dropped one at a time.
  const DropCase cases[] = {
      {"Shift+Up", "\x1b[1;2A"},
      {"Ctrl+Up", "\x1b[1;5A"},
      {"Ctrl+Down", "\x1b[1;5B"},
      {"Alt+Left", "\x1b[1;3D"},
      {"Shift+Home", "\x1b[1;2H"},
      {"Ctrl+Ins", "\x1b[2;5~"},
      {"Ctrl+Del", "\x1b[3;5~"},
      {"Shift+PgUp", "\x1b[5;2~"},
      {"Ctrl+Shift+F1", "\x1b[1;6P"},
      {"Alt+Shift+F1", "\x1b[1;4P"},
      {"Ctrl+Alt+F5", "\x1b[15;7~"},
      {"modifier out of range", "\x1b[1;17P"},
      {"modifier zero", "\x1b[1;0P"},
      {"rxvt Shift+F3 with a modifier", "\x1b[25;2~"},
      {"rxvt Shift+Up", "\x1b[a"},
      {"rxvt Ctrl+Up", "\x1bOa"},
      {"rxvt Ctrl+Down", "\x1bOb"},
      {"rxvt Shift+Home", "\x1b[7$"},
      {"rxvt Ctrl+Shift+F11", "\x1b[23@"},
      {"rxvt Ctrl+Shift+F3", "\x1b[25^"},
      {"rxvt Ctrl+Del", "\x1b[3^"},
      {"rxvt Alt+Up", "\x1b\x1b[A"},
      {"Alt+Ctrl+Left", "\x1b\x1bOd"},
      {"Alt+Shift+F1", "\x1b\x1b[1;2P"},
      {"Alt with Pause", "\x1b\x1b[P"},
      {"keypad 5", "\x1b[E"},
      {"app keypad 5", "\x1bOE"},
      {"Shift+Tab with a modifier", "\x1b[1;5Z"},
      {"Alt+Enter", "\x1b\r"},
      {"Alt+Backspace", "\x1b\x7f"},
      {"Alt+comma", "\x1b,"},
      {"Alt+bracket then more", "\x1b[]"},
      {"Alt+Esc", "\x1b\x1b"},
      {"Alt+e acute", "\x1b\xc3\xa9"},
      {"Alt+8-bit byte", "\x1b\xe9", false},
      // The keyboard protocol's keys that the PC has no code for.
      {"protocol Alt+Enter", "\x1b[13;3u"},
      {"protocol Alt+Esc", "\x1b[27;3u"},
      {"protocol Ctrl+Tab", "\x1b[9;5u"},
      {"protocol Ctrl+Alt+a", "\x1b[97;7u"},
      {"protocol Super+a", "\x1b[97;9u"},
      {"protocol Hyper+a", "\x1b[97;17u"},
      {"protocol Ctrl+comma", "\x1b[44;5u"},
      {"protocol F13", "\x1b[57376u"},
      {"protocol Caps Lock", "\x1b[57358u"},
      {"protocol Num Lock", "\x1b[57360u"},
      {"protocol Scroll Lock", "\x1b[57359u"},
      {"protocol PrtSc", "\x1b[57361u"},
      {"protocol Shift+PrtSc", "\x1b[57361;2u"},
      {"protocol Alt+Pause", "\x1b[57362;3u"},
      {"protocol Menu", "\x1b[57363u"},
      {"protocol keypad Begin", "\x1b[57427u"},
      {"protocol Ctrl+keypad 5", "\x1b[57404;5u"},
      {"protocol release", "\x1b[97;5:3u"},
      {"protocol modifier zero", "\x1b[97;0u"},
      {"protocol no key", "\x1b[;5u"},
      {"protocol push echoed", "\x1b[>1u"},
      {"protocol unknown code", "\x1b[1114112u"},
      {"modifyOtherKeys", "\x1b[27;5;13~"},
      {"bracketed paste start", "\x1b[200~"},
      {"unknown number", "\x1b[99~"},
      {"empty number", "\x1b[;5~"},
      {"mode report", "\x1b[?1036;1$y"},
      {"private marker", "\x1b[>1;2A"},
      {"sub-parameters", "\x1b[1:2A"},
      {"intermediate", "\x1b[1 A"},
      {"parameter after intermediate", "\x1b[1 1A"},
      {"four parameters", "\x1b[1;1;1;1A"},
      {"huge number", "\x1b[99999999999999999999;5~"},
      {"cursor report without a question", "\x1b[12;40R"},
      {"Pause with a parameter", "\x1b[2P"},
      {"linux bracket unknown", "\x1b[[F"},
      {"SS3 unknown", "\x1bOz"},
      {"SS3 with modifier, unknown", "\x1bO5z"},
      {"SS3 tmux form not starting with 1", "\x1bO2;5P"},
      {"overlong", "\x1b[111111111111111111111111111111111111111111111111111111111111111111111A"},
      {"overlong with intermediates",
       "\x1b[                                                                      ~"},
      {"CJK character", "\xe4\xb8\x80"},
      {"C1 control as UTF-8", "\xc2\x9b"},
      {"lone continuation byte", "\x80"},
      {"8-bit CSI with UTF-8", "\x9b"},
      {"broken-off UTF-8", "\xc3"},
      {"overlong UTF-8", "\xc0\xaf"},
      {"overlong 3-byte UTF-8", "\xe0\x80\xaf"},
      {"UTF-16 surrogate", "\xed\xa0\x80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80"},
      {"invalid lead byte", "\xff"},
      {"emoji", "\xf0\x9f\x98\x80"},
  };
  for (const auto& c : cases) {
    // For "broken-off UTF-8" the x also does the breaking off: it cannot continue C3, so ScanUtf8
    // drops one byte and the x starts the next key.
    ExpectDecodes(c.name, std::string(c.bytes) + "x", c.utf8, false, {Ch('x')});
  }
}

// Owns its bytes, unlike DropCase, because two rows are concatenated at run time and a view of
// that temporary would dangle.
struct StreamCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> expected;
};

TEST(KeyDecoder, Streams) {
  // Alt codes follow the keyboard's rows, so kAltQ + 8 is Alt+O and kAltZ + 4 is Alt+B. Some rows
  // write ESC as \033, and one literal is split before its "a", because a hex escape would swallow
  // a following a or b as another digit. A byte that breaks a sequence off is not consumed: in
  // "\x1b[1;\x1b[A" the scan stops at the second ESC with length 4, and that ESC then opens the Up
  // key. The same holds while an overlong sequence is being swallowed, which is why its \r still
  // arrives as 13.
  const StreamCase cases[] = {
      {"keys around a sequence", "a\x1b[Ab", {Ch('a'), Ext(ext::kUp), Ch('b')}},
      {"typed text",
       "hello\x1b[Bworld\r",
       {Ch('h'), Ch('e'), Ch('l'), Ch('l'), Ch('o'), Ext(ext::kDown), Ch('w'), Ch('o'), Ch('r'), Ch('l'),
        Ch('d'), Ch(13)}},
      {"sequence broken off by ESC", "\x1b[1;\x1b[A", {Ext(ext::kUp)}},
      {"sequence broken off by a control byte", "\x1b[1\r", {Ch(13)}},
      {"SS3 broken off by a control byte is Alt+O", "\x1bO\r", {Ext(ext::kAltQ + 8), Ch(13)}},
      {"linux bracket broken off", "\x1b[[1", {Ch('1')}},
      {"linux F1 then a key", "\x1b[[Ab", {Ext(ext::kF1), Ch('b')}},
      {"Alt+Esc then a key", "\033\033a", {Ch('a')}},
      {"Esc just before a reply", "\x1b\x1b[?6c", {Ch(27), "da"}},
      {"Shift+Tab then Tab", "\x1b[Z\t", {Ext(ext::kShiftTab), Ch(9)}},
      {"Alt+a Alt+b", "\033a\033b", {Ext(ext::kAltA), Ext(ext::kAltZ + 4)}},
      {"broken-off UTF-8 keeps the next key",
       "\xe2\x96"
       "a",
       {Ch('a')}},
      {"UTF-8 broken off by ESC", "\xc3\x1b[A", {Ext(ext::kUp)}},
      {"overlong sequence swallowed to its final byte", "\x1b[" + std::string(100, '1') + "Ax", {Ch('x')}},
      {"overlong sequence broken off", "\x1b[" + std::string(100, '1') + "\rx", {Ch(13), Ch('x')}},
  };
  for (const auto& c : cases) ExpectDecodes(c.name, c.bytes, true, false, c.expected);
}

TEST(KeyDecoder, SplitAtEveryBoundaryGivesTheSameKeys) {
  // Mixes the forms that could be cut in a bad place: a modified arrow, a two-byte character, the
  // Linux console's double bracket, an Alt prefix on a whole sequence, an rxvt '$' suffix, SS3, a
  // reply, an Alt key and an unknown sequence. The unknown ESC [ 99 ~ adds nothing to the expected
  // list, and 0x7F comes out as 8. The stream ends on a complete key, so no timeout is needed to
  // finish it.
  const std::string stream =
      "a\x1b[1;5D\xc3\xa9\x1b[[C\x1b\x1b[11~\x1b[23$\x1bOA\x1b[?1;2c\x1b"
      "x\x1b[99~\x7f";
  const std::vector<std::string> expected = {Ch('a'),
                                             Ext(ext::kCtrlLeft),
                                             Ch(0x82),
                                             Ext(ext::kF1 + 2),
                                             Ext(ext::kAltF1),
                                             Ext(ext::kShiftF11),
                                             Ext(ext::kUp),
                                             "da",
                                             Ext(ext::kAltZ + 1),
                                             Ch(8)};
  // Tries each pair of cuts with i <= j. The stream is 42 bytes long, which makes 43 * 44 / 2 =
  // 946 runs, including those where one or more pieces are empty.
  for (std::size_t i = 0; i <= stream.size(); ++i) {
    for (std::size_t j = i; j <= stream.size(); ++j) {
      KeyDecoder d(true);
      std::vector<std::string> got;
      Millis t = 0;
      // The pieces arrive at 0, 10 and 20 ms, so the oldest held byte is at most 20 ms old when
      // the last piece is fed, well short of the 50 at which Expire would give it up.
      for (auto piece : {stream.substr(0, i), stream.substr(i, j - i), stream.substr(j)}) {
        d.Feed(piece, t);
        // Draining after each piece also checks that Next gives out nothing for a half-received
        // sequence and leaves the held bytes in place.
        for (auto& e : Drain(d, t)) got.push_back(e);
        t += 10;  // reads come apart in time, but within the timeout
      }
      EXPECT_EQ(got, expected) << "split at " << i << " and " << j;
    }
  }
}

// The limit is inclusive: Expire waits while now - held_since_ is below 50, so 149 - 100 = 49
// keeps the ESC and 150 - 100 = 50 releases it.
TEST(KeyDecoder, LoneEscAfterTheTimeoutAndNotBefore) {
  KeyDecoder d(true);
  d.Feed("\x1b", 100);
  EXPECT_EQ(d.Deadline(), Millis{150});
  EXPECT_EQ(Drain(d, 149), std::vector<std::string>{});
  EXPECT_EQ(Drain(d, 150), std::vector<std::string>{Ch(27)});
  // Expire empties the held bytes as it queues the Esc, so a caller that sleeps until Deadline has
  // nothing left to wake for.
  EXPECT_EQ(d.Deadline(), std::nullopt);
}

TEST(KeyDecoder, EscThenAKeyAfterTheTimeoutIsTwoKeys) {
  KeyDecoder d(true);
  d.Feed("\x1b", 0);
  // Feed calls Expire before it appends. In the other order the held ESC and this "a" would be
  // scanned together as Alt+A.
  d.Feed("a", 50);
  EXPECT_EQ(Drain(d, 50), (std::vector<std::string>{Ch(27), Ch('a')}));
}

TEST(KeyDecoder, EscThenAKeyWithinTheTimeoutIsAlt) {
  KeyDecoder d(true);
  d.Feed("\x1b", 0);
  // An early Next must leave the ESC held, or the "a" below would lose its Alt.
  EXPECT_EQ(Drain(d, 49), std::vector<std::string>{});
  d.Feed("a", 49);
  EXPECT_EQ(Drain(d, 49), std::vector<std::string>{Ext(ext::kAltA)});
}

TEST(KeyDecoder, EscAfterTheTimeoutBeforeASequence) {
  KeyDecoder d(true);
  d.Feed("\x1b", 0);
  // Here too the ESC has to expire before the new bytes are appended: ESC ESC [ A scanned as one
  // is Alt+Up, which the PC has no code for, and both keys would be lost.
  d.Feed("\x1b[A", 80);
  EXPECT_EQ(Drain(d, 80), (std::vector<std::string>{Ch(27), Ext(ext::kUp)}));
}

// ESC O may be the start of an SS3 key or a finished Alt+Shift+O, and only the timer can tell them
// apart. Expire handles these two bytes as a case of their own instead of dropping them.
TEST(KeyDecoder, HeldSsThreeTimesOutAsAltO) {
  KeyDecoder d(true);
  d.Feed("\x1bO", 0);
  EXPECT_EQ(Drain(d, 49), std::vector<std::string>{});
  EXPECT_EQ(Drain(d, 50), std::vector<std::string>{Ext(ext::kAltQ + 8)});
}

// The timer runs from the first byte of the sequence, not the last.
TEST(KeyDecoder, PartialSequenceIsDroppedWholeAtTheTimeout) {
  KeyDecoder d(true);
  d.Feed("\x1b[", 0);
  d.Feed("1;", 30);
  // The second read does not extend the wait. Its bytes join a sequence whose first byte came at
  // 0, so the deadline stays at 50 and does not become 80.
  EXPECT_EQ(d.Deadline(), Millis{50});
  EXPECT_EQ(Drain(d, 49), std::vector<std::string>{});
  // Nothing comes out because the held text is neither a lone ESC nor ESC O or ESC P, so Expire
  // just clears it.
  EXPECT_EQ(Drain(d, 50), std::vector<std::string>{});
  EXPECT_EQ(d.Deadline(), std::nullopt);
  d.Feed("5D", 60);  // the late rest is typing of its own
  EXPECT_EQ(Drain(d, 60), (std::vector<std::string>{Ch('5'), Ch('D')}));
}

TEST(KeyDecoder, AltPrefixedPartialSequenceIsDroppedWhole) {
  KeyDecoder d(true);
  d.Feed("\x1b\x1b[1", 0);
  // The leading ESC is not turned into an Esc key when the rest times out; it goes with the
  // sequence it prefixed.
  EXPECT_EQ(Drain(d, 50), std::vector<std::string>{});
  d.Feed("a", 60);
  EXPECT_EQ(Drain(d, 60), std::vector<std::string>{Ch('a')});
}

TEST(KeyDecoder, IncompleteUtf8WaitsUnderTheSameTimer) {
  KeyDecoder d(true);
  d.Feed("\xe2\x96", 0);
  EXPECT_EQ(d.Deadline(), Millis{50});
  EXPECT_EQ(Drain(d, 40), std::vector<std::string>{});
  // Completes E2 96 91, which is U+2591, the light shade, at 0xB0 in code page 437.
  d.Feed("\x91", 40);
  EXPECT_EQ(Drain(d, 40), std::vector<std::string>{Ch(0xB0)});

  // The second half starts a new wait at 100, so the byte is given up at 150 without an event.
  d.Feed("\xc3", 100);
  EXPECT_EQ(Drain(d, 150), std::vector<std::string>{});
  d.Feed("\xa9", 160);  // too late: a lone continuation byte
  EXPECT_EQ(Drain(d, 160), std::vector<std::string>{});
}

TEST(KeyDecoder, OverlongSequenceIsSwallowedUntilTheTimeout) {
  KeyDecoder d(true);
  d.Feed("\x1b[" + std::string(80, '1'), 0);
  // The bytes already swallowed are no longer held, yet there is still a deadline, because
  // Deadline also counts a sequence being discarded.
  EXPECT_EQ(d.Deadline(), Millis{50});
  d.Feed("1;2", 10);
  // The A is the final byte and is swallowed with the rest; the x is the first byte after the
  // sequence.
  d.Feed("Ax", 20);
  EXPECT_EQ(Drain(d, 20), std::vector<std::string>{Ch('x')});

  d.Feed("\x1b[" + std::string(80, '1'), 100);
  // Exactly 50 ms after the latest swallowed byte, so Expire ends the discarding first and the 2
  // counts as typed.
  d.Feed("2", 150);
  EXPECT_EQ(Drain(d, 150), std::vector<std::string>{Ch('2')});
}

// A sequence too long to hold, that keeps coming over many reads, each
// within the timeout of the one before, is swallowed whole however long it
// lasts: none of its parameters, nor of a control string's text, is a typed
// key.
TEST(KeyDecoder, AnOverlongSequenceThatKeepsComingIsSwallowedWhole) {
  // In the CSI row the closing "x" is a final byte of the grammar, not a key. In the string row
  // the text is all q, which would end a CSI but must not end a control string: that takes the ESC
  // and backslash.
  const struct {
    const char* what;
    std::string start, piece, end;
  } cases[] = {
      {"CSI", "\x1b[" + std::string(70, '1'), "1;1;1;1;1;", "x"},
      {"device control string", "\x1bP" + std::string(70, 'q'), "qqqqqqqqqq", "\x1b\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KeyDecoder d(true);
    // Without this the second row's ESC P would be Alt+P and its q's typed keys. It makes no
    // difference to the CSI row.
    d.ExpectStyleReport(true);
    d.Feed(c.start, 0);
    Millis now = 0;
    // One hundred pieces 40 ms apart last 4000 ms, eighty times the timeout. This works only
    // because each swallowed byte moves held_since_ forward; measured from the first byte, the
    // discarding would stop early and later pieces would read as typing.
    for (int i = 0; i < 100; ++i) {
      now += 40;
      d.Feed(c.piece, now);
      EXPECT_EQ(Drain(d, now), std::vector<std::string>{});
    }
    d.Feed(c.end + "k", now + 40);
    EXPECT_EQ(Drain(d, now + 40), std::vector<std::string>{Ch('k')});
    // No deadline means that the discarding has ended, not merely that the k was delivered.
    EXPECT_EQ(d.Deadline(), std::nullopt);
  }
}

TEST(KeyDecoder, CursorReportOnlyWhileOneIsExpected) {
  KeyDecoder d(true);
  // Unasked, an R sequence is tried as a modified F3, and 12;40 is not one, so it is dropped.
  d.Feed("\x1b[12;40R", 0);
  EXPECT_EQ(Drain(d, 0), std::vector<std::string>{});
  d.ExpectCursorReport(true);
  d.Feed("a\x1b[12;40R", 0);
  EXPECT_EQ(Drain(d, 0), (std::vector<std::string>{Ch('a'), "cpr 12,40"}));
  // Device attributes need no flag, since the '?' marks them as a reply. The cursor flag is still
  // set here: the decoder never clears it by itself, so the caller has to.
  d.Feed("\x1b[?62;22c", 0);
  EXPECT_EQ(Drain(d, 0), std::vector<std::string>{"da"});
  d.ExpectCursorReport(false);
  // These bytes are ambiguous, either a cursor at row 1, column 2 or Shift+F3, and the flag alone
  // decides. With it off they give the third shifted function key, kShiftF1 + 2.
  d.Feed("\x1b[1;2R", 0);
  EXPECT_EQ(Drain(d, 0), std::vector<std::string>{Ext(ext::kShiftF1 + 2)});
}

// One reply stream, with the events it gives while a style report is awaited.
struct StyleCase {
  const char* name;
  std::string_view bytes;
  std::vector<std::string> expected;
};

// The answer to DECRQSS of the cursor style, while it is awaited, at once
// and split at every byte; what comes around it stays keys.
TEST(KeyDecoder, CursorStyleRepliesWhileOneIsAwaited) {
  // The digit before $r does not decide the outcome: "0$r3 q" still gives style 3, while "0$r"
  // with no setting after it is dropped. Styles run from 0 to 6, so 7 is dropped too. In "broken
  // off by a key" the ESC is followed by '[' and not a backslash, so it ends the string and opens
  // the Up key.
  const StyleCase cases[] = {
      {"steady block", "\x1bP1$r2 q\x1b\\", {"style 2"}},
      {"blinking block", "\x1bP1$r1 q\x1b\\", {"style 1"}},
      {"steady underline", "\x1bP1$r4 q\x1b\\", {"style 4"}},
      {"steady bar", "\x1bP1$r6 q\x1b\\", {"style 6"}},
      {"the default", "\x1bP1$r0 q\x1b\\", {"style 0"}},
      {"VT500 validity flag", "\x1bP0$r3 q\x1b\\", {"style 3"}},
      {"keys around it", "a\x1bP1$r2 q\x1b\\b", {Ch('a'), "style 2", Ch('b')}},
      {"then the fence", "\x1bP1$r2 q\x1b\\\x1b[?62;22c", {"style 2", "da"}},
      {"an Esc typed just before", "\x1b\x1bP1$r5 q\x1b\\", {Ch(27), "style 5"}},
      {"an Esc typed just after", "\x1bP1$r2 q\x1b\\\x1b", {"style 2"}},
      // Answers that tell no style are dropped whole.
      {"not understood", "\x1bP0$r\x1b\\x", {Ch('x')}},
      {"no such style", "\x1bP1$r7 q\x1b\\x", {Ch('x')}},
      {"another setting", "\x1bP1$r0;1m\x1b\\x", {Ch('x')}},
      {"another string", "\x1bP>|xterm(390)\x1b\\x", {Ch('x')}},
      {"an empty string", "\x1bP\x1b\\x", {Ch('x')}},
      {"broken off by a key", "\x1bP1$r2 \x1b[A", {Ext(ext::kUp)}},
  };
  for (const StyleCase& c : cases) {
    // The lone ESC at the end of one case is held for its timeout.
    KeyDecoder d(true);
    d.ExpectStyleReport(true);
    d.Feed(c.bytes, 0);
    EXPECT_EQ(Drain(d, 0), c.expected) << c.name;
    // The row that ends in a lone ESC is checked only above, at time 0, where that ESC is still
    // held and therefore not in its expected list. Calling back() requires that no row be empty.
    if (c.bytes.back() != '\x1b') ExpectDecodes(c.name, c.bytes, true, false, c.expected, true);
  }
}

// Unasked, ESC P is what a user types with Alt+Shift+P.
TEST(KeyDecoder, WithoutAQuestionEscPIsAltP) {
  ExpectDecodes("Alt+P", "\x1bP", true, false, {Ext(ext::kAltP)});
  // Unawaited, ESC P is complete at two bytes, so the 1 is a key of its own and nothing waits for
  // the timer.
  ExpectDecodes("Alt+P, 1", "\x1bP1", true, false, {Ext(ext::kAltP), Ch('1')});
}

// While awaited, ESC P alone waits for the rest of a reply, and is Alt+P
// once the escape timeout passes without it.
TEST(KeyDecoder, HeldEscPTimesOutAsAltP) {
  KeyDecoder d(true);
  d.ExpectStyleReport(true);
  d.Feed("\x1bP", 0);
  EXPECT_EQ(Drain(d, 49), std::vector<std::string>{});
  EXPECT_EQ(Drain(d, 50), std::vector<std::string>{Ext(ext::kAltP)});
}

// A reply split across reads, its pieces within the escape timeout.
TEST(KeyDecoder, CursorStyleReplySplitAcrossReads) {
  KeyDecoder d(true);
  d.ExpectStyleReport(true);
  // The reply has to be complete within 50 ms of this first byte, because the later reads do not
  // restart the timer while it is merely held. It completes at 40.
  d.Feed("\x1bP1$", 0);
  EXPECT_EQ(Drain(d, 10), std::vector<std::string>{});
  // The read ends on the ESC of the ST, which could as well open a new key, so the style must not
  // be reported until the backslash arrives.
  d.Feed("r2 q\x1b", 20);
  EXPECT_EQ(Drain(d, 30), std::vector<std::string>{});
  d.Feed("\\k", 40);
  EXPECT_EQ(Drain(d, 40), (std::vector<std::string>{"style 2", Ch('k')}));
  EXPECT_EQ(d.Deadline(), std::nullopt);
}

// A string too long to be the reply is swallowed to its ST, however it is
// split, and never reads as typed keys.
TEST(KeyDecoder, OverlongControlStringIsSwallowedToItsEnd) {
  const std::string overlong = "\x1bP1$r" + std::string(100, 'q') + "\x1b\\x";
  // The final true has the style report awaited; without it the string would begin with Alt+P and
  // the rest would be typed keys.
  ExpectDecodes("overlong", overlong, true, false, {Ch('x')}, true);
  KeyDecoder d(true);
  d.ExpectStyleReport(true);
  // Split between the two bytes of its ST.
  const std::size_t st = overlong.size() - 3;
  // The string is 5 + 100 + 3 = 108 bytes, so st is 105, the index of the ESC, and this read ends
  // with it. Feed keeps that ESC while still discarding, and the next read's backslash completes
  // the ST. Taking the ESC alone as the end would let the backslash through as a key.
  d.Feed(overlong.substr(0, st + 1), 0);
  d.Feed(overlong.substr(st + 1), 10);
  EXPECT_EQ(Drain(d, 10), std::vector<std::string>{Ch('x')});
}

TEST(KeyDecoder, CursorStyleOnlyWhileOneIsAwaited) {
  KeyDecoder d(true);
  d.ExpectStyleReport(true);
  d.Feed("\x1bP1$r2 q\x1b\\", 0);
  EXPECT_EQ(Drain(d, 0), std::vector<std::string>{"style 2"});
  // Receiving a reply does not end the wait; the flag stays set until the caller turns it off, and
  // from then on the same opening bytes are keys again.
  d.ExpectStyleReport(false);
  d.Feed("\x1bP1$r2 q", 100);
  EXPECT_EQ(Drain(d, 100),
            (std::vector<std::string>{Ext(ext::kAltP), Ch('1'), Ch('$'), Ch('r'), Ch('2'), Ch(' '), Ch('q')}));
}

TEST(KeyDecoder, ClearDropsHeldAndWaitingKeys) {
  KeyDecoder d(true);
  // Leaves both kinds of state behind: two finished events in the queue and a partial sequence
  // among the held bytes.
  d.Feed("ab\x1b[1", 0);
  d.Clear();
  EXPECT_EQ(d.Deadline(), std::nullopt);
  // Had ESC [ 1 survived the Clear, this A would have been taken as its final byte instead of as a
  // letter.
  d.Feed("A", 10);
  // Drained at 100, past the A's own timeout, so that anything still waiting would have shown up
  // as well.
  EXPECT_EQ(Drain(d, 100), std::vector<std::string>{Ch('A')});
}

}  // namespace
}  // namespace lapscope
