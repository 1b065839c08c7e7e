#pragma once
// The screen's vocabulary: the box-drawing glyphs of the code page the programs draw
// with, and the two ways every program puts text on the screen.

#include <string>
#include <string_view>

#include "platform/screen.h"

namespace kps {

namespace glyph {
// Single lines.
inline constexpr char kH = '\xC4';            // ─
inline constexpr char kV = '\xB3';            // │
inline constexpr char kTopLeft = '\xDA';      // ┌
inline constexpr char kTopRight = '\xBF';     // ┐
inline constexpr char kBottomLeft = '\xC0';   // └
inline constexpr char kBottomRight = '\xD9';  // ┘
inline constexpr char kDownT = '\xC2';        // ┬
inline constexpr char kUpT = '\xC1';          // ┴
inline constexpr char kRightT = '\xC3';       // ├
inline constexpr char kLeftT = '\xB4';        // ┤
inline constexpr char kCross = '\xC5';        // ┼
// A double vertical line, alone and where single horizontal lines meet it.
inline constexpr char kDoubleV = '\xBA';      // ║
inline constexpr char kDoubleDownT = '\xD2';  // ╥
inline constexpr char kDoubleCross = '\xD7';  // ╫
inline constexpr char kDoubleUpT = '\xD0';    // ╨
// Double lines: the frame of windows and boxes.
inline constexpr char kDoubleH = '\xCD';            // ═
inline constexpr char kDoubleTopLeft = '\xC9';      // ╔
inline constexpr char kDoubleTopRight = '\xBB';     // ╗
inline constexpr char kDoubleBottomLeft = '\xC8';   // ╚
inline constexpr char kDoubleBottomRight = '\xBC';  // ╝
// Pointers.
inline constexpr char kPointerRight = '\x10';  // ►
inline constexpr char kPointerLeft = '\x11';   // ◄
}  // namespace glyph

// `piece` written `times` times (none for times < 1).
inline std::string repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}
inline std::string repeat(char piece, int times) {
  return times > 0 ? std::string(static_cast<size_t>(times), piece) : std::string();
}

// Prints `text` from (row, column) through the screen's cursor and current colours.
inline void printAt(Screen& screen, int row, int column, std::string_view text) {
  screen.locate(row, column);
  screen.print(text);
}

}  // namespace kps
