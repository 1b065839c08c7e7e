#pragma once
// The pieces of the line editor: the one-line input with horizontal scrolling that edits
// a text at a place on the screen, and the table of a file's lines with the line
// commands (insert, delete, duplicate).

#include <string>
#include <vector>

namespace kps {

class Runtime;

// How a line input ended.
enum class LineEnd {
  kEnter,    // the Enter key (the cursor column goes back to 0)
  kDown,     // the down arrow: like Enter, but the cursor column is kept
  kUp,       // the up arrow: a move upwards
  kEsc,      // Esc: the caller throws the changes away
  kCommand,  // F1-F10, PgUp or PgDn: like Enter, the key is in `command`
};

// What one key did to a line input.
struct LineKeyResult {
  bool beep = false;           // a key the input does not take
  bool insertToggled = false;  // Ins: the cursor shape follows the insert mode
  bool ended = false;
  LineEnd end = LineEnd::kEnter;
};

// One text being edited in a field `width` characters wide. The field shows the text
// from `offset` on; `cursor` is the cursor's column within the field (0-based), so the
// cursor stands on the text's character cursor + offset, never past the text's end.
//
// Keys: characters from the space to "z" are typed (inserted in insert mode, else
// written over the character under the cursor or appended at the end); "{", "|", "}",
// "~" and unknown keys beep. Left, Right, Home (onto the first character that is not a
// space), End, Del, Backspace (the character left of the cursor; at column 0 the one
// under it), Tab (6 - cursor mod 5 spaces inserted), Ins (insert mode on/off). Enter,
// Esc, the arrows up and down, F1-F10, PgUp and PgDn end the input. When the cursor
// would pass the field's last column the text scrolls left instead.
struct LineInput {
  LineInput(std::string initial, int fieldWidth, int startColumn, bool insert);

  std::string text;
  int width;
  int cursor = 0;
  int offset = 0;
  bool insertMode;
  std::string command;  // the key that ended a kCommand or kEsc input

  LineKeyResult press(const std::string& key);

 private:
  int position() const { return cursor + offset; }
  void placeAt(int textPosition);
  void advance(int columns);
  void type(char ch);
  void insertTab();
  void backspace();
  void remove();
  void moveLeft();
  void moveRight();
  void home();
};

// Runs a line input at row, column (1-based) of the screen until it ends: the visible
// part of the text is rewritten there after every key (characters only, the colours stay),
// the cursor is shown on it while the input runs and hidden when it ends, unknown keys
// beep, and Ins sets the cursor shape (scan lines 7-12 in insert mode, 11-12 otherwise).
LineEnd runLineInput(Runtime& runtime, int row, int column, LineInput& input);

// The lines of a text file while they are edited, numbered from 1. There is always at
// least one line (an empty file is edited as one empty line).
class EditBuffer {
 public:
  explicit EditBuffer(std::vector<std::string> lines = {});

  int count() const { return static_cast<int>(lines_.size()); }
  // Line n; an empty text for a number past the last line.
  const std::string& line(int n) const;
  const std::vector<std::string>& lines() const { return lines_; }

  // Sets line n, first adding empty lines up to n when the buffer is shorter.
  void replace(int n, std::string text);
  // Adds empty lines at the end until there are n lines.
  void extendTo(int n);
  // An empty line before line n (the lines from n on move down).
  void insertEmpty(int n);
  // A second copy of line n right below it.
  void duplicate(int n);
  // Line n goes, the lines below move up; the only line is emptied instead.
  void remove(int n);

 private:
  std::vector<std::string> lines_;
};

}  // namespace kps
