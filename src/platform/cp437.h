#pragma once
// Code page 437 as Unicode: one constant table of 256 entries (the glyphs of bytes 1-31
// and 127 included), with the reverse map built from it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kps::cp437 {

char32_t toUnicode(uint8_t byte);
std::optional<uint8_t> fromUnicode(char32_t codePoint);

// UTF-8 text of CP437 bytes, and back (characters without a CP437 byte become '?').
std::string toUtf8(std::string_view bytes);
std::string fromUtf8(std::string_view utf8);

// The same for the text of a file (a report): its tabs, line ends and form feeds stay the
// characters they are, where the screen shows their bytes as glyphs.
std::string textToUtf8(std::string_view bytes);
std::string textFromUtf8(std::string_view utf8);

void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace kps::cp437
