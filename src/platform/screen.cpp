/*
 * Keeps an 80 by 25 grid of character and attribute cells in a ring of rows, so scrolling moves
 * the index of the top row instead of the cells. Callers' rows and columns count from 1 and reach
 * storage through indexOf, which does no range check itself, so at and setCell test the range
 * first. Printing writes at the cursor in the current attribute and scrolls through newLine. The
 * file also maps mouse events to keys and breaks text into lines at spaces.
 */
#include "platform/screen.h"

#include <algorithm>

#include "platform/cp437.h"

namespace kps {

// Out-of-range colours wrap instead of spilling into other bits: foreground 20 on background 1
// gives 128 + 4 + 16 = 148, and foreground -1 becomes 15.
uint8_t attributeOf(int foreground, int background) {
  int blink = foreground > 15 ? 128 : 0;
  int fg = ((foreground % 16) + 16) % 16;
  int bg = ((background % 8) + 8) % 8;
  return static_cast<uint8_t>(blink + fg + 16 * bg);
}

std::vector<std::string> ActiveElements::keysFor(const PointerEvent& event) const {
  switch (event.kind) {
    case PointerEvent::Kind::kWheelUp:
      return wheelUp;
    case PointerEvent::Kind::kWheelDown:
      return wheelDown;
    case PointerEvent::Kind::kClick:
      break;
  }
  // The first matching area wins, so the order of clickAreas matters where areas overlap.
  for (const ClickArea& area : clickAreas)
    if (event.row == area.row && event.column >= area.firstColumn &&
        event.column <= area.lastColumn)
      return area.keys;
  return {};
}

Screen::Screen() {
  cells_.fill(Cell{});
}

size_t Screen::indexOf(int row, int column) const {
  // With topRow_ at 3, row 25 is stored at (3 + 24) % 25 = 2.
  int stored = (topRow_ + row - 1) % kRows;
  return static_cast<size_t>(stored * kColumns + (column - 1));
}

const Cell& Screen::at(int row, int column) const {
  static const Cell outside{};
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return outside;
  return cells_[indexOf(row, column)];
}

void Screen::setCell(int row, int column, Cell cell) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return;
  cells_[indexOf(row, column)] = cell;
}

void Screen::setChar(int row, int column, uint8_t ch) {
  Cell cell = at(row, column);
  cell.ch = ch;
  setCell(row, column, cell);
}

void Screen::setAttr(int row, int column, uint8_t attr) {
  Cell cell = at(row, column);
  cell.attr = attr;
  setCell(row, column, cell);
}

void Screen::locate(int row, int column) {
  // Clamped, so a column of 81 can only come from print filling a row.
  row_ = row < 1 ? 1 : (row > kRows ? kRows : row);
  column_ = column < 1 ? 1 : (column > kColumns ? kColumns : column);
}

void Screen::print(std::string_view bytes) {
  // The part that fits on the cursor's row goes in at once.
  if (row_ >= 1 && row_ <= kRows && column_ >= 1 && column_ <= kColumns) {
    size_t fits = std::min<size_t>(bytes.size(), static_cast<size_t>(kColumns - column_ + 1));
    // A plain pointer is enough because the cells of one row stay adjacent; only whole rows wrap
    // in the ring.
    Cell* cell = &cells_[indexOf(row_, column_)];
    for (size_t i = 0; i < fits; ++i) cell[i] = Cell{static_cast<uint8_t>(bytes[i]), attr_};
    column_ += static_cast<int>(fits);
    bytes.remove_prefix(fits);
  }
  for (char c : bytes) {
    if (column_ > kColumns) newLine();
    setCell(row_, column_, Cell{static_cast<uint8_t>(c), attr_});
    ++column_;
  }
  // The cursor may rest past the last column: a full row wraps only on the next output.
}

void Screen::printLine(std::string_view bytes) {
  print(bytes);
  newLine();
}

void Screen::newLine() {
  column_ = 1;
  if (row_ >= kRows)
    scrollUp();
  else
    ++row_;
}

void Screen::newLines(uint64_t count) {
  for (; count > 0 && row_ < kRows; --count) newLine();
  if (count == 0) return;
  column_ = 1;
  // Rows scrolled out and back in are blank: only the last screenful is blanked.
  uint64_t blanked = std::min<uint64_t>(count, kRows);
  // Skips the scrolls whose blank rows would be lost anyway: from topRow_ 0, a count of 30 sets 5
  // here, and the 25 scrolls below bring it round to 5 again, as 30 would.
  topRow_ = static_cast<int>((static_cast<uint64_t>(topRow_) + count - blanked) % kRows);
  for (uint64_t i = 0; i < blanked; ++i) scrollUp();
}

// The top row's storage becomes the new, blank bottom row: no row is moved.
void Screen::scrollUp() {
  // Must come before the fill: only then does indexOf(kRows, 1) point at the old top row.
  topRow_ = (topRow_ + 1) % kRows;
  Cell* bottom = &cells_[indexOf(kRows, 1)];
  std::fill(bottom, bottom + kColumns, Cell{' ', attr_});
}

void Screen::clear() {
  cells_.fill(Cell{' ', attr_});
  topRow_ = 0;
  row_ = 1;
  column_ = 1;
}

void Screen::setCursorShape(int startLine, int endLine) {
  cursorStart_ = startLine;
  cursorEnd_ = endLine;
}

void Screen::resetCursor() {
  cursorVisible_ = true;
  setCursorShape(kUsualCursorStart, kUsualCursorEnd);
}

std::string Screen::rowBytes(int row) const {
  std::string bytes;
  for (int c = 1; c <= kColumns; ++c) bytes += static_cast<char>(at(row, c).ch);
  return bytes;
}

std::string Screen::dumpUtf8() const {
  std::string text;
  for (int r = 1; r <= kRows; ++r) {
    text += cp437::toUtf8(rowBytes(r));
    text += '\n';
  }
  return text;
}

std::vector<std::string> wrapWords(std::string_view text, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t start = text.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    size_t end = std::min(text.find(' ', start), text.size());
    std::string_view word = text.substr(start, end - start);
    at = end;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    // A width of 0 must not enter, since erasing nothing would loop forever. With width 4,
    // "abcdefghij" yields "abcd" and "efgh", and "ij" stays in line, where a next word may join
    // it.
    while (width > 0 && line.size() > width) {  // a word that no line can hold
      lines.push_back(line.substr(0, width));
      line.erase(0, width);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace kps
