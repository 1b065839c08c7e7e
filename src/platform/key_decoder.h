#pragma once
// Turns what a terminal sends into the programs' keys (one byte, or byte 0 + scan code).
//
// Input arrives as curses keypad codes (keys that terminfo knows) and as characters.
// Escape sequences that terminfo misses (xterm, tmux/screen, the Linux console) are
// matched against a table; modified cursor keys (Shift/Ctrl + arrow) count as the plain
// key, and other unknown sequences are dropped whole rather than typed as text. A lone
// Esc is only known to be one when the input pauses, so the owner of the clock calls
// inputPaused() after the escape delay whenever pendingEscape() says a sequence is open.
//
// Mouse reports in the SGR form ("\x1b[<B;X;YM", which curses does not read on terminal
// types that name another mouse protocol) become pointer events: a left button press, the
// wheel up or down. Releases, motion and the other buttons are dropped.
//
// The decoder is pure: no terminal, no clock, no curses state.

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/screen.h"

namespace kps {

class KeyDecoder {
 public:
  // A keypad code as curses reports it (KEY_UP, KEY_F(1), ...), with the key's terminfo
  // name for codes beyond the standard ones ("kUP5"). Unknown keys are dropped.
  void addKeypadCode(int code, std::string_view name = {});
  // One character read from the terminal.
  void addChar(char32_t ch);
  // A mouse action that curses decoded itself.
  void addPointer(const PointerEvent& event);
  // No more input came within the escape delay: an open sequence ends here.
  void inputPaused();

  bool pendingEscape() const { return !sequence_.empty(); }
  // The next decoded key or pointer event, oldest first.
  using Input = std::variant<std::string, PointerEvent>;
  std::optional<Input> takeInput();
  // The next decoded key, oldest first; pointer events before it are dropped.
  std::optional<std::string> takeKey();

  // The pointer event of a complete SGR mouse report, if it is one the programs use.
  static std::optional<PointerEvent> sgrPointer(std::string_view sequence);

  // The key of a curses keypad code, if it is one the programs know.
  static std::optional<std::string> keypadKey(int code);
  // The key of a complete escape sequence from the table ("\x1b[A"), if listed.
  static std::optional<std::string> sequenceKey(std::string_view sequence);
  // Every escape sequence of the table, for checks of the table itself.
  static std::vector<std::string_view> knownSequences();

  // Decodes characters typed in one go, followed by a pause.
  static std::vector<std::string> decodeAll(std::u32string_view input);

 private:
  void addSequenceChar(char32_t ch);
  void addPlainChar(char32_t ch);
  void endSequence();

  std::u32string sequence_;  // an escape sequence read so far, starting with Esc
  std::deque<Input> keys_;
};

}  // namespace kps
