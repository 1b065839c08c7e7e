#pragma once
// The text screen: 25 rows of 80 cells, each a code page 437 byte and an attribute byte,
// with the cursor. This buffer is the video memory; a Display shows it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kps {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// Attribute byte of a foreground and background colour: a foreground above 15 blinks.
uint8_t attributeOf(int foreground, int background);

// A mouse action on the screen, in its rows and columns (from 1).
struct PointerEvent {
  enum class Kind { kClick, kWheelUp, kWheelDown };
  Kind kind = Kind::kClick;
  int row = 0;
  int column = 0;
  bool operator==(const PointerEvent&) const = default;
};

// Columns first .. last of a row, where a click stands for `keys`.
struct ClickArea {
  int row = 0;
  int firstColumn = 0;
  int lastColumn = 0;
  std::vector<std::string> keys;
};

// What a service waiting for a key tells the front end about the screen: where the
// operator's eye is (the menu item or list line under the bar, the message that asks for
// the key), so that the terminal's cursor and a screen reader can follow it; and the keys
// that a click or the wheel stands for, so that the mouse drives the same code as the
// keyboard. Empty while nothing waits: the cursor is the screen's, the mouse does nothing.
struct ActiveElements {
  int focusRow = 0;  // 0: no focus
  int focusColumn = 0;
  std::vector<ClickArea> clickAreas;
  std::vector<std::string> wheelUp;
  std::vector<std::string> wheelDown;

  bool hasFocus() const { return focusRow > 0; }
  // The keys the event stands for; none when it falls on no active element.
  std::vector<std::string> keysFor(const PointerEvent& event) const;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  Screen();

  // Rows and columns count from 1. Cells outside the screen are never written.
  const Cell& at(int row, int column) const;
  void setCell(int row, int column, Cell cell);
  void setChar(int row, int column, uint8_t ch);
  void setAttr(int row, int column, uint8_t attr);

  // Printing at the cursor in the current attribute, as the programs' PRINT does:
  // characters advance the cursor, a full row wraps, the bottom row scrolls the screen.
  void locate(int row, int column);
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  void setAttribute(uint8_t attr) { attr_ = attr; }
  uint8_t attribute() const { return attr_; }
  void color(int foreground, int background) { attr_ = attributeOf(foreground, background); }
  void print(std::string_view bytes);
  void printLine(std::string_view bytes);  // print, then move to the start of the next row
  void newLine();
  void newLines(uint64_t count);  // newLine() `count` times
  void clear();                   // spaces in the current attribute, cursor home

  void setCursorVisible(bool visible) { cursorVisible_ = visible; }
  bool cursorVisible() const { return cursorVisible_; }
  void setCursorShape(int startLine, int endLine);
  int cursorStartLine() const { return cursorStart_; }
  int cursorEndLine() const { return cursorEnd_; }
  // The usual cursor: visible, the underline of scan lines 6-7.
  void resetCursor();

  // Set by a service for the time it waits for a key (see ActiveElements).
  void setActiveElements(ActiveElements elements) { active_ = std::move(elements); }
  void clearActiveElements() { active_ = ActiveElements{}; }
  const ActiveElements& activeElements() const { return active_; }

  // The raw bytes of one row (80 characters), for tests and the front end.
  std::string rowBytes(int row) const;
  // 25 lines of 80 characters, CP437 shown as Unicode, UTF-8, each line ending in LF.
  std::string dumpUtf8() const;

 private:
  void scrollUp();
  size_t indexOf(int row, int column) const;

  // Rows are stored as a ring: row 1 is stored at topRow_, so scrolling moves no cells.
  std::array<Cell, kRows * kColumns> cells_;
  int topRow_ = 0;
  int row_ = 1;
  int column_ = 1;
  uint8_t attr_ = 0x07;
  bool cursorVisible_ = true;
  static constexpr int kUsualCursorStart = 6;
  static constexpr int kUsualCursorEnd = 7;
  int cursorStart_ = kUsualCursorStart;
  int cursorEnd_ = kUsualCursorEnd;
  ActiveElements active_;
};

// Breaks a text into lines of at most `width` characters at spaces; a word longer than a
// line stands alone on its line and is cut only there.
std::vector<std::string> wrapWords(std::string_view text, size_t width);

// Shows the screen buffer somewhere: the terminal, or nowhere (headless).
class Display {
 public:
  virtual ~Display() = default;
  virtual void present(const Screen& screen) = 0;
  // An outside program is about to use the terminal, and has finished with it.
  virtual void stepAside() {}
  virtual void resume(const Screen& screen) { present(screen); }
};

class HeadlessDisplay : public Display {
 public:
  void present(const Screen&) override {}
};

}  // namespace kps
