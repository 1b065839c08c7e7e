#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen.h"

namespace kps {
namespace {

std::string allBytesFrom(int first) {
  std::string bytes;
  for (int b = first; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// Byte 0 is drawn as a blank and reads back as the space (byte 32); every other byte has
// a glyph of its own.
TEST(Cp437Table, EveryByteButZeroComesBackFromItsGlyph) {
  for (int b = 1; b < 256; ++b) {
    auto byte = static_cast<uint8_t>(b);
    EXPECT_EQ(cp437::fromUnicode(cp437::toUnicode(byte)), byte) << "byte " << b;
  }
  std::string bytes = allBytesFrom(1);
  EXPECT_EQ(cp437::fromUtf8(cp437::toUtf8(bytes)), bytes);

  EXPECT_EQ(cp437::toUnicode(0), U' ');
  EXPECT_EQ(cp437::fromUtf8(cp437::toUtf8(std::string(1, '\0'))), " ");
}

TEST(Cp437Table, KnownGlyphs) {
  struct Case {
    uint8_t byte;
    const char* utf8;
  };
  const std::vector<Case> cases = {
      {0xC9, "╔"}, {0xCD, "═"}, {0xBB, "╗"}, {0xBA, "║"}, {0xC8, "╚"}, {0xBC, "╝"},
      {0xFE, "■"}, {0xB3, "│"}, {0x10, "►"}, {0x11, "◄"}, {0x01, "☺"}, {0x1F, "▼"},
      {0x7F, "⌂"}, {0x80, "Ç"}, {0x9E, "₧"}, {0xB0, "░"}, {0xDB, "█"}, {0xE1, "ß"},
      {0xE6, "µ"}, {0xF9, "∙"}, {0xFA, "·"}, {0x41, "A"}, {0x7E, "~"}, {0xFF, "\u00A0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp437::toUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8)
        << "byte " << int{c.byte};
    EXPECT_EQ(cp437::fromUtf8(c.utf8), std::string(1, static_cast<char>(c.byte)))
        << "glyph " << c.utf8;
  }
}

TEST(Cp437Table, ReverseMapTakesPlainBytesAndLookAlikes) {
  // Text that arrives as plain control bytes stays as it is.
  EXPECT_EQ(cp437::fromUnicode(U'\r'), 13);
  EXPECT_EQ(cp437::fromUnicode(U'\t'), 9);
  EXPECT_EQ(cp437::fromUnicode(0x7F), 0x7F);
  EXPECT_EQ(cp437::fromUnicode(U' '), 0x20);
  // Characters drawn alike are typed as the same byte.
  EXPECT_EQ(cp437::fromUnicode(U'β'), 0xE1);
  EXPECT_EQ(cp437::fromUnicode(U'μ'), 0xE6);
  EXPECT_EQ(cp437::fromUnicode(U'Ω'), 0xEA);
  EXPECT_EQ(cp437::fromUnicode(U'€'), std::nullopt);
  EXPECT_EQ(cp437::fromUnicode(0x110000), std::nullopt);
}

TEST(Cp437Utf8, CharactersWithoutAByteAndMalformedInputBecomeQuestionMarks) {
  struct Case {
    std::string utf8;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"a€b", "a?b"},
      {"😀", "?"},
      {"\xC3", "?"},              // cut short
      {"\xC3(", "?("},            // a lead byte without its continuation
      {"\x80x", "?x"},            // a stray continuation byte
      {"\xC0\xAF", "?"},          // over-long form of '/'
      {"\xED\xA0\x80", "?"},      // a surrogate
      {"\xF4\x90\x80\x80", "?"},  // beyond U+10FFFF
      {"é╔", "\x82\xC9"},
  };
  for (const auto& c : cases) EXPECT_EQ(cp437::fromUtf8(c.utf8), c.bytes) << c.utf8;
}

TEST(Cp437Utf8, AppendEncodesEveryLength) {
  struct Case {
    char32_t codePoint;
    std::string utf8;
  };
  const std::vector<Case> cases = {
      {U'A', "A"},
      {0xE9, "\xC3\xA9"},
      {0x2554, "\xE2\x95\x94"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0xD800, "\xEF\xBF\xBD"},    // a surrogate is not encoded
      {0x110000, "\xEF\xBF\xBD"},  // nor anything beyond Unicode
  };
  for (const auto& c : cases) {
    std::string out = "x";
    cp437::appendUtf8(out, c.codePoint);
    EXPECT_EQ(out, "x" + c.utf8) << std::hex << uint32_t{c.codePoint};
  }
}

TEST(Cp437Screen, DumpShowsAFrameAsUnicode) {
  Screen screen;
  // A frame of 5 x 3 cells at row 2, column 3, with a zero byte and a title inside.
  const std::string frame[] = {std::string("\xC9\xCD\xCD\xCD\xBB", 5),
                               std::string("\xBA"
                                           "A\x00"
                                           "\x10\xBA",
                                           5),
                               std::string("\xC8\xCD\xCD\xCD\xBC", 5)};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 5; ++c)
      screen.setChar(2 + r, 3 + c, static_cast<uint8_t>(frame[r][static_cast<size_t>(c)]));

  std::string dump = screen.dumpUtf8();
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = dump.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(dump.substr(start, end - start));
  EXPECT_EQ(start, dump.size()) << "the dump ends with a line feed";

  ASSERT_EQ(lines.size(), 25u);
  const std::string blank(80, ' ');
  EXPECT_EQ(lines[0], blank);
  EXPECT_EQ(lines[1], "  ╔═══╗" + std::string(73, ' '));
  EXPECT_EQ(lines[2], "  ║A ►║" + std::string(73, ' '));
  EXPECT_EQ(lines[3], "  ╚═══╝" + std::string(73, ' '));
  for (size_t i = 4; i < lines.size(); ++i) EXPECT_EQ(lines[i], blank) << "line " << i + 1;
}

// A report's text: its line ends, tabs and form feeds stay characters, its box drawing and
// printer codes take their glyphs, and the way back gives the same bytes.
TEST(Cp437Test, TextKeepsItsLineEnds) {
  const std::string bytes(
      "A\tB\r\n\xC9\xCD\xBB\x0C\r\n\x1B"
      "E",
      13);
  const std::string utf8 = cp437::textToUtf8(bytes);
  EXPECT_EQ(utf8, "A\tB\r\n╔═╗\f\r\n←E");
  EXPECT_EQ(cp437::textFromUtf8(utf8), bytes);
  EXPECT_EQ(cp437::toUtf8("\r\n"), "♪◙");  // the screen's glyphs, as before
}

}  // namespace
}  // namespace kps
