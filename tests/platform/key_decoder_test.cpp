/*
 * Feeds KeyDecoder the characters and curses codes a terminal delivers and checks which keys come
 * out. Tables of input and expected keys mostly go through the static decodeAll, whose results
 * show that the end of its input counts as a pause. Where timing matters, a decoder object is
 * driven by hand with addChar, addKeypadCode and inputPaused, then emptied with takeKey until it
 * answers nullopt. Mouse reports leave by takeInput instead, as one alternative of a variant.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"

#define NCURSES_NOMACROS
#include <curses.h>

namespace kps {
namespace {

using Keys = std::vector<std::string>;

// One input that must give exactly one key. The key is a string because function keys take two
// bytes, a zero and a second one.
struct SequenceCase {
  std::u32string input;
  std::string key;
};

// Compares the whole list of keys, so a sequence that also leaks a stray character as text fails
// just as a wrong key does.
void expectEachDecodes(const std::vector<SequenceCase>& cases) {
  for (const auto& c : cases) {
    std::string shown;
    // Esc is spelled out so that a failure message does not send live control sequences to the
    // terminal. The narrowing to char is enough because the tables hold ASCII only.
    for (char32_t ch : c.input) shown += ch == 0x1B ? std::string("\\e") : std::string(1, char(ch));
    EXPECT_EQ(KeyDecoder::decodeAll(c.input), Keys{c.key}) << shown;
  }
}

// Arrows, Home and End come in two spellings, with '[' or with 'O' after Esc, and both must give
// the same key. The keypad letters lie 0x40 above their digits: 'x' is 0x78 and gives 0x38, '8'. A
// modifier parameter is dropped, so "1;5A" is the same Up as "A".
TEST(KeyDecoderSequences, Xterm) {
  expectEachDecodes({
      {U"\x1bOP", key::function(1)},
      {U"\x1bOQ", key::function(2)},
      {U"\x1bOR", key::function(3)},
      {U"\x1bOS", key::function(4)},
      {U"\x1b[15~", key::function(5)},
      {U"\x1b[17~", key::function(6)},
      {U"\x1b[18~", key::function(7)},
      {U"\x1b[19~", key::function(8)},
      {U"\x1b[20~", key::function(9)},
      {U"\x1b[21~", key::function(10)},
      {U"\x1b[A", key::kUp},
      {U"\x1b[B", key::kDown},
      {U"\x1b[C", key::kRight},
      {U"\x1b[D", key::kLeft},
      {U"\x1bOA", key::kUp},
      {U"\x1bOB", key::kDown},
      {U"\x1bOC", key::kRight},
      {U"\x1bOD", key::kLeft},
      {U"\x1b[H", key::kHome},
      {U"\x1b[F", key::kEnd},
      {U"\x1bOH", key::kHome},
      {U"\x1bOF", key::kEnd},
      {U"\x1b[2~", key::kIns},
      {U"\x1b[3~", key::kDel},
      {U"\x1b[5~", key::kPgUp},
      {U"\x1b[6~", key::kPgDn},
      {U"\x1bOM", key::kEnter},
      {U"\x1bOx", "8"},
      {U"\x1bOr", "2"},
      // with Shift or Ctrl held, the key itself
      {U"\x1b[1;5A", key::kUp},
      {U"\x1b[1;2B", key::kDown},
      {U"\x1b[1;5C", key::kRight},
      {U"\x1b[1;3D", key::kLeft},
      {U"\x1b[1;5H", key::kHome},
      {U"\x1b[1;2F", key::kEnd},
      {U"\x1b[3;5~", key::kDel},
      {U"\x1b[6;2~", key::kPgDn},
      {U"\x1b[1;2P", key::function(1)},
      {U"\x1b[15;2~", key::function(5)},
  });
}

// Home and End arrive here as numbers 1 and 4 before '~', not as the letters H and F of the xterm
// table.
TEST(KeyDecoderSequences, TmuxAndScreen) {
  expectEachDecodes({
      {U"\x1b[1~", key::kHome},
      {U"\x1b[4~", key::kEnd},
      {U"\x1bOP", key::function(1)},
      {U"\x1bOS", key::function(4)},
      {U"\x1b[15~", key::function(5)},
      {U"\x1b[21~", key::function(10)},
      {U"\x1bOA", key::kUp},
      {U"\x1b[A", key::kUp},
      {U"\x1b[5~", key::kPgUp},
      {U"\x1b[6~", key::kPgDn},
      {U"\x1b[2~", key::kIns},
      {U"\x1b[3~", key::kDel},
  });
}

// F1 to F5 carry a second '['. It must not be taken for the letter that ends the sequence, or the
// A of "\x1b[[A" would be typed as text.
TEST(KeyDecoderSequences, LinuxConsole) {
  expectEachDecodes({
      {U"\x1b[[A", key::function(1)},
      {U"\x1b[[B", key::function(2)},
      {U"\x1b[[C", key::function(3)},
      {U"\x1b[[D", key::function(4)},
      {U"\x1b[[E", key::function(5)},
      {U"\x1b[17~", key::function(6)},
      {U"\x1b[21~", key::function(10)},
      {U"\x1b[1~", key::kHome},
      {U"\x1b[4~", key::kEnd},
      {U"\x1b[2~", key::kIns},
      {U"\x1b[3~", key::kDel},
      {U"\x1b[A", key::kUp},
  });
}

// Numbers 11 to 14 continue downward from the 15 that is F5 elsewhere, and 7 and 8 are a further
// spelling of Home and End.
TEST(KeyDecoderSequences, RxvtAndVt220) {
  expectEachDecodes({
      {U"\x1b[11~", key::function(1)},
      {U"\x1b[12~", key::function(2)},
      {U"\x1b[13~", key::function(3)},
      {U"\x1b[14~", key::function(4)},
      {U"\x1b[7~", key::kHome},
      {U"\x1b[8~", key::kEnd},
  });
}

// A sequence is taken as soon as it matches, so no entry may begin another.
TEST(KeyDecoderSequences, NoSequenceBeginsAnother) {
  auto all = KeyDecoder::knownSequences();
  for (auto a : all) {
    for (auto b : all) {
      if (a == b) continue;
      // Were "\x1b[1" an entry, it would match inside "\x1b[15~" and F5 could never be reached.
      // When b is the shorter one, substr gives all of b, which cannot equal the longer a.
      EXPECT_FALSE(b.substr(0, a.size()) == a) << "prefix clash";
    }
  }
}

TEST(KeyDecoderSequences, SequencesRunTogetherAndWithText) {
  // Nothing separates the sequences, so the decoder must find each end itself: the x after
  // "\x1b[[B" is already text. The outer parentheses keep the commas in the braces from splitting
  // the macro's arguments.
  EXPECT_EQ(KeyDecoder::decodeAll(U"\x1b[A\x1b[[Bx\x1bOP\x1b[1~"),
            (Keys{key::kUp, key::function(2), "x", key::function(1), key::kHome}));
}

TEST(KeyDecoderSequences, UnknownSequencesAreDroppedWhole) {
  // Bracketed paste markers, focus reports, unlisted SS3 keys, Linux F6-style strays.
  EXPECT_EQ(KeyDecoder::decodeAll(U"\x1b[200~ab\x1b[201~"), (Keys{"a", "b"}));
  EXPECT_EQ(KeyDecoder::decodeAll(U"\x1b[I\x1b[O"), Keys{});
  // The digit after the sequence shows where dropping stops: Z is swallowed with its sequence, and
  // the 1 is typed.
  EXPECT_EQ(KeyDecoder::decodeAll(U"\x1bOZ1"), Keys{"1"});
  EXPECT_EQ(KeyDecoder::decodeAll(U"\x1b[[Z2"), Keys{"2"});
  EXPECT_EQ(KeyDecoder::decodeAll(U"\x1b[99~3"), Keys{"3"});
}

// An Esc character may be the key or the start of a sequence, so it is held back until a pause
// decides for the key.
TEST(KeyDecoderEscape, LoneEscNeedsAPause) {
  KeyDecoder decoder;
  decoder.addChar(0x1B);
  EXPECT_TRUE(decoder.pendingEscape());
  EXPECT_EQ(decoder.takeKey(), std::nullopt);
  decoder.inputPaused();
  EXPECT_FALSE(decoder.pendingEscape());
  EXPECT_EQ(decoder.takeKey(), key::kEsc);
  EXPECT_EQ(decoder.takeKey(), std::nullopt);
}

TEST(KeyDecoderEscape, EscFollowedByOtherInput) {
  struct Case {
    std::u32string input;
    Keys keys;
  };
  // A bare "\x1b[" falls back to two typed keys at a pause, but once a parameter digit has come
  // the whole piece is dropped. A second Esc settles the first one as a key and may open a
  // sequence of its own.
  const std::vector<Case> cases = {
      {U"\x1b", {key::kEsc}},
      {U"\x1b\x1b", {key::kEsc, key::kEsc}},
      {U"\x1b\x1b[A", {key::kEsc, key::kUp}},
      {U"\x1bx", {key::kEsc, "x"}},
      {U"\x1b\r", {key::kEsc, key::kEnter}},
      {U"\x1b[", {key::kEsc, "["}},  // Esc then '[', with a pause after them
      {U"\x1bO", {key::kEsc, "O"}},
      {U"\x1b[1", {}},              // a sequence cut off by the pause
      {U"\x1b[\r", {key::kEnter}},  // ... or by a control character
  };
  for (const auto& c : cases) EXPECT_EQ(KeyDecoder::decodeAll(c.input), c.keys);
}

TEST(KeyDecoderEscape, SequenceSplitOverReadsStillDecodes) {
  KeyDecoder decoder;
  for (char32_t ch : std::u32string(U"\x1b[1")) decoder.addChar(ch);
  // Half a sequence counts as pending too, not just a lone Esc. No pause may be reported between
  // the parts, since that would drop "\x1b[1" and leave "5~" as text.
  EXPECT_TRUE(decoder.pendingEscape());
  EXPECT_EQ(decoder.takeKey(), std::nullopt);
  decoder.addChar(U'5');
  decoder.addChar(U'~');
  EXPECT_EQ(decoder.takeKey(), key::function(5));
}

TEST(KeyDecoderEscape, KeypadCodeEndsAnOpenEsc) {
  KeyDecoder decoder;
  decoder.addChar(0x1B);
  // A curses code cannot continue a character sequence, so it settles the open Esc without a
  // pause, and Esc keeps its place ahead of Up.
  decoder.addKeypadCode(KEY_UP);
  EXPECT_EQ(decoder.takeKey(), key::kEsc);
  EXPECT_EQ(decoder.takeKey(), key::kUp);
}

TEST(KeyDecoderKeypad, CursesCodes) {
  struct Case {
    int code;
    std::string key;
  };
  // Shifted arrows give the plain arrow. The back-tab key is built with an explicit length, as its
  // leading zero byte would otherwise end the string at once.
  std::vector<Case> cases = {
      {KEY_UP, key::kUp},
      {KEY_DOWN, key::kDown},
      {KEY_LEFT, key::kLeft},
      {KEY_RIGHT, key::kRight},
      {KEY_PPAGE, key::kPgUp},
      {KEY_NPAGE, key::kPgDn},
      {KEY_HOME, key::kHome},
      {KEY_END, key::kEnd},
      {KEY_IC, key::kIns},
      {KEY_DC, key::kDel},
      {KEY_BACKSPACE, "\b"},
      {KEY_ENTER, "\r"},
      {KEY_A1, key::kHome},
      {KEY_C3, key::kPgDn},
      {KEY_SLEFT, key::kLeft},
      {KEY_SR, key::kUp},
      {KEY_BTAB, std::string("\0\x0f", 2)},
  };
  for (int n = 1; n <= 10; ++n) cases.push_back({KEY_F(n), key::function(n)});
  for (const auto& c : cases) {
    KeyDecoder decoder;
    decoder.addKeypadCode(c.code);
    EXPECT_EQ(decoder.takeKey(), c.key) << "code " << c.code;
  }
  // F1 is 0 + ';' and F10 is 0 + 'D', as the programs compare them.
  EXPECT_EQ(KeyDecoder::keypadKey(KEY_F(1)), std::string("\0;", 2));
  // ';' is 59, and nine keys further on is 68, 'D'.
  EXPECT_EQ(KeyDecoder::keypadKey(KEY_F(10)), std::string("\0D", 2));
}

TEST(KeyDecoderKeypad, UnknownCodesAndModifiedNames) {
  KeyDecoder decoder;
  // Queues nothing, so the first key taken below is already Up.
  decoder.addKeypadCode(KEY_MOUSE);
  // Codes above KEY_MAX have no fixed meaning, so the name decides; the digit ending it is the
  // modifier and is ignored.
  decoder.addKeypadCode(KEY_MAX + 7, "kUP5");   // Ctrl+Up as terminfo names it
  decoder.addKeypadCode(KEY_MAX + 8, "kRIT3");  // Alt+Right
  decoder.addKeypadCode(KEY_MAX + 9, "kxIN");   // something else
  EXPECT_EQ(decoder.takeKey(), key::kUp);
  EXPECT_EQ(decoder.takeKey(), key::kRight);
  EXPECT_EQ(decoder.takeKey(), std::nullopt);
}

TEST(KeyDecoderCharacters, ControlAndPrintableCharacters) {
  struct Case {
    std::u32string input;
    Keys keys;
  };
  // Each character becomes one code page byte, such as 0x82 for é, and both line ends become a
  // carriage return.
  const std::vector<Case> cases = {
      {U"\x7f", {"\b"}},
      {U"\b", {"\b"}},
      {U"\r", {"\r"}},
      {U"\n", {"\r"}},
      {U"\t", {"\t"}},
      {U"a1 ", {"a", "1", " "}},
      {U"\x01", {"\x01"}},
      {U"é", {"\x82"}},
      {U"│", {"\xB3"}},
      {U"\u00A0", {"\xFF"}},
      {U"€", {}},                      // no code page byte: nothing typed
      {std::u32string(1, U'\0'), {}},  // would look like the start of a two-byte key
  };
  for (const auto& c : cases) EXPECT_EQ(KeyDecoder::decodeAll(c.input), c.keys);
}

// Mouse reports in the SGR form: a left press and the wheel are pointer events (with the
// modifier bits ignored); releases, motion, other buttons and malformed reports are not,
// and none of them is typed as text.
TEST(KeyDecoderPointer, SgrMouseReports) {
  using Kind = PointerEvent::Kind;
  struct Case {
    std::string_view report;
    std::optional<PointerEvent> event;
  };
  // A report gives button, column, row, while the event takes the row first: "0;10;5" becomes 5,
  // 10. Button 4 is the left button, 0, plus the Shift bit.
  const Case cases[] = {
      {"\x1b[<0;10;5M", PointerEvent{Kind::kClick, 5, 10}},
      {"\x1b[<4;80;25M", PointerEvent{Kind::kClick, 25, 80}},  // with Shift
      {"\x1b[<64;3;2M", PointerEvent{Kind::kWheelUp, 2, 3}},
      {"\x1b[<65;3;2M", PointerEvent{Kind::kWheelDown, 2, 3}},
      {"\x1b[<0;10;5m", std::nullopt},   // the release
      {"\x1b[<32;10;5M", std::nullopt},  // motion with the button held
      {"\x1b[<2;10;5M", std::nullopt},   // the right button
      {"\x1b[<0;10M", std::nullopt},
      {"\x1b[<0;1:2;5M", std::nullopt},
      {"\x1b[<0;99999999;5M", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyDecoder::sgrPointer(c.report), c.event) << c.report.substr(1);
    KeyDecoder decoder;
    for (char ch : c.report) decoder.addChar(static_cast<unsigned char>(ch));
    // If part of a report leaked as text, that would come out ahead of this k.
    decoder.addChar(U'k');
    decoder.inputPaused();
    if (c.event) {
      auto first = decoder.takeInput();
      // Must stop the test here, because std::get and the dereference below need a pointer event
      // to be present.
      ASSERT_TRUE(first && std::holds_alternative<PointerEvent>(*first)) << c.report.substr(1);
      EXPECT_EQ(std::get<PointerEvent>(*first), *c.event);
    }
    EXPECT_EQ(decoder.takeKey(), "k") << c.report.substr(1);
    EXPECT_EQ(decoder.takeInput(), std::nullopt);
  }
}

}  // namespace
}  // namespace kps
