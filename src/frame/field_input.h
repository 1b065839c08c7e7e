#pragma once
// Reading one field from the keyboard: a prompt, then an input bar of L characters in
// the title colours (showing what stood there before) right after it.
//
// Keys, examined in this order:
//   the exit key (unless exitDisabled): the answer becomes ExitKey and the input ends at
//     once (the bar stays as it is; see FieldRequest::onExitKey);
//   Backspace, Up or Left with nothing typed: ends with the back flag set;
//   "?" with nothing typed: ends with the answer "?" (the operator asks for help);
//   Backspace: the last character typed is erased (a fill "." takes its place);
//   Enter, Right or Down: ends;
//   PgUp or PgDn when pageKeys is set: ends with pageUp or pageDown set;
//   any other key below the space (two-byte keys, control characters): ignored;
//   a character: the first one fills the bar with "." first; a-z become A-Z; it is shown
//     (as byte 254 when hidden) and the cursor moves on; the L-th character ends the input
//     without Enter.
// On ending (except by the exit key) the colours become pair 1 and the answer is shown at
// the field in place of the bar (bytes 254 when hidden), padded with spaces to L.

#include <functional>
#include <string>

namespace kps {

class Runtime;

// P for a screen position: row = P div 80, column = P - 80 x row + 1.
constexpr int fieldPosition(int row, int column) {
  return 80 * row + column - 1;
}

struct FieldRequest {
  std::string prompt{};
  int position = 0;  // P of the prompt, see fieldPosition()
  int length = 1;    // L, the most characters the answer may have (1 or more)
  // Print the prompt only: no keys are read and the answer is empty.
  bool promptOnly = false;
  // The exit key is then an ordinary (ignored) two-byte key.
  bool exitDisabled = false;
  // Typed characters are shown as byte 254.
  bool hidden = false;
  // PgUp and PgDn end the input too, setting FieldResult::pageUp / pageDown.
  bool pageKeys = false;
  // When set, the exit key is handed to this instead of being returned: it is called
  // with the colours at pair 1 and normally does not return (it hands control on). If
  // it does return, readField() returns as for an unhandled exit key.
  std::function<void()> onExitKey{};
};

struct FieldResult {
  std::string answer{};   // 0 to L characters, letters in capitals; ExitKey; or "?"
  bool back = false;      // the operator asked for the previous field
  bool exitKey = false;   // the answer is the exit key
  bool pageUp = false;    // ended by PgUp (pageKeys only)
  bool pageDown = false;  // ended by PgDn (pageKeys only)
};

FieldResult readField(Runtime& runtime, const FieldRequest& request);

}  // namespace kps
