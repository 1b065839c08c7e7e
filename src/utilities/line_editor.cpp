/*
 * Edits one text in a fixed-width field and keeps a list of numbered lines. runLineInput() draws
 * the field, waits for a key, passes it to press() and acts on the flags that come back, until a
 * key ends the input. The editing methods share `cursor` and `offset`, whose sum is the index into
 * the text and has to stay between 0 and the text's length. EditBuffer works on its own: neither
 * part calls the other, so the caller carries a text between them.
 */
#include "utilities/line_editor.h"

#include <algorithm>
#include <utility>

#include "frame/line_output.h"
#include "frame/runtime.h"
#include "platform/keys.h"

namespace kps {
namespace {

constexpr char kFirstTyped = ' ';
constexpr char kLastTyped = 'z';  // "{", "|", "}" and "~" cannot be typed

bool isFunctionKey(const std::string& key) {
  if (key.size() != 2 || key[0] != '\0') return false;
  int scan = static_cast<unsigned char>(key[1]);
  return scan >= 59 && scan <= 68;  // F1 ... F10
}

LineKeyResult ended(LineEnd end) {
  return LineKeyResult{.ended = true, .end = end};
}

void setInsertCursor(Screen& screen, bool insertMode) {
  if (insertMode)
    screen.setCursorShape(7, 12);
  else
    screen.setCursorShape(11, 12);
}

void showLine(Screen& screen, int row, int column, const LineInput& input) {
  putLineCharacters(screen, row, column, input.text, static_cast<size_t>(input.offset),
                    input.width);
  // The column is 1-based and the cursor 0-based, so the plain sum is a 1-based screen column. A
  // field may reach past the screen's right edge; the cursor is then hidden rather than placed
  // outside.
  int cursorColumn = column + input.cursor;
  if (cursorColumn <= Screen::kColumns) {
    screen.locate(row, cursorColumn);
    screen.setCursorVisible(true);
  } else {
    screen.setCursorVisible(false);
  }
}

}  // namespace

LineInput::LineInput(std::string initial, int fieldWidth, int startColumn, bool insert)
    : text(std::move(initial)), width(std::max(1, fieldWidth)), insertMode(insert) {
  // Measured on `text`, since `initial` has already been moved from. With 3 characters, width 10
  // and start column 7 the cursor lands on 3, just after the text.
  int length = static_cast<int>(text.size());
  cursor = std::clamp(startColumn, 0, std::min(length, width - 1));
}

LineKeyResult LineInput::press(const std::string& key) {
  if (key.size() == 1) {
    char ch = key[0];
    if (key == key::kEnter) {
      cursor = 0;
      return ended(LineEnd::kEnter);
    }
    if (key == key::kEsc) {
      command = key;
      return ended(LineEnd::kEsc);
    }
    // Tab and Backspace lie below the space in the character set, so they must be tested before
    // the typed range or they would beep.
    if (key == key::kTab) {
      insertTab();
      return {};
    }
    if (key == key::kBackspace) {
      backspace();
      return {};
    }
    if (ch >= kFirstTyped && ch <= kLastTyped) {
      type(ch);
      return {};
    }
    return LineKeyResult{.beep = true};
  }
  if (key == key::kUp) return ended(LineEnd::kUp);
  if (key == key::kDown) return ended(LineEnd::kDown);
  if (isFunctionKey(key) || key == key::kPgUp || key == key::kPgDn) {
    command = key;
    return ended(LineEnd::kCommand);
  }
  if (key == key::kLeft) {
    moveLeft();
  } else if (key == key::kRight) {
    moveRight();
  } else if (key == key::kHome) {
    home();
  } else if (key == key::kEnd) {
    placeAt(static_cast<int>(text.size()));
  } else if (key == key::kDel) {
    remove();
  } else if (key == key::kIns) {
    insertMode = !insertMode;
    return LineKeyResult{.insertToggled = true};
  } else {
    return LineKeyResult{.beep = true};
  }
  return {};
}

// Puts the cursor on a position of the text: within the first field's width without
// scrolling, else in the last column with the text scrolled.
void LineInput::placeAt(int textPosition) {
  if (textPosition < width) {
    cursor = textPosition;
    offset = 0;
  } else {
    // With width 10, position 25 gives cursor 9 and offset 16.
    cursor = width - 1;
    offset = textPosition - cursor;
  }
}

// Moves the cursor right by `columns`; what would pass the last column scrolls the text.
void LineInput::advance(int columns) {
  cursor += columns;
  if (cursor > width - 1) {
    // With width 10, cursor 8 and 5 columns, the cursor would be 13: the offset grows by 4 and the
    // cursor stops at 9, so their sum still rises by 5.
    offset += cursor - (width - 1);
    cursor = width - 1;
  }
}

void LineInput::type(char ch) {
  size_t at = static_cast<size_t>(position());
  // At the end of the text there is no character to write over, so overwrite mode has to insert
  // there too.
  if (insertMode || at >= text.size())
    text.insert(at, 1, ch);
  else
    text[at] = ch;
  advance(1);
}

void LineInput::insertTab() {
  // Column 0 gives 6 spaces and column 4 gives 2. The count depends on the column in the field,
  // not on the scrolled position, and the spaces are inserted in overwrite mode too.
  int spaces = 6 - cursor % 5;
  text.insert(static_cast<size_t>(position()), static_cast<size_t>(spaces), ' ');
  advance(spaces);
}

void LineInput::backspace() {
  if (cursor > 0) --cursor;
  remove();
}

void LineInput::remove() {
  size_t at = static_cast<size_t>(position());
  if (at < text.size()) text.erase(at, 1);
}

void LineInput::moveLeft() {
  if (cursor > 0)
    --cursor;
  else if (offset > 0)
    --offset;
}

void LineInput::moveRight() {
  // Stopping at the text's end keeps the position valid for insert(), which throws for an index
  // beyond the length.
  if (position() >= static_cast<int>(text.size())) return;
  if (cursor < width - 1)
    ++cursor;
  else
    ++offset;
}

void LineInput::home() {
  size_t first = text.find_first_not_of(' ');
  placeAt(static_cast<int>(first == std::string::npos ? text.size() : first));
}

LineEnd runLineInput(Runtime& runtime, int row, int column, LineInput& input) {
  Screen& screen = runtime.screen();
  for (;;) {
    // Drawn before each wait, so a key that ends the input returns without another redraw.
    showLine(screen, row, column, input);
    LineKeyResult result = input.press(runtime.keyboard().wait());
    if (result.beep) runtime.speaker().beep();
    if (result.insertToggled) setInsertCursor(screen, input.insertMode);
    if (result.ended) {
      screen.setCursorVisible(false);
      return result.end;
    }
  }
}

EditBuffer::EditBuffer(std::vector<std::string> lines) : lines_(std::move(lines)) {
  if (lines_.empty()) lines_.emplace_back();
}

const std::string& EditBuffer::line(int n) const {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string kNoLine;
  if (n < 1 || n > count()) return kNoLine;
  return lines_[static_cast<size_t>(n - 1)];
}

void EditBuffer::replace(int n, std::string text) {
  if (n < 1) return;
  extendTo(n);
  lines_[static_cast<size_t>(n - 1)] = std::move(text);
}

void EditBuffer::extendTo(int n) {
  if (n > count()) lines_.resize(static_cast<size_t>(n));
}

void EditBuffer::insertEmpty(int n) {
  if (n < 1) return;
  extendTo(n - 1);
  lines_.insert(lines_.begin() + (n - 1), std::string());
}

void EditBuffer::duplicate(int n) {
  if (n < 1) return;
  extendTo(n);
  std::string copy = lines_[static_cast<size_t>(n - 1)];
  // Line n has index n - 1, so begin() + n is the place right after it.
  lines_.insert(lines_.begin() + n, std::move(copy));
}

void EditBuffer::remove(int n) {
  if (n < 1 || n > count()) return;
  lines_.erase(lines_.begin() + (n - 1));
  if (lines_.empty()) lines_.emplace_back();
}

}  // namespace kps
