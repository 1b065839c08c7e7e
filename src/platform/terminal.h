#pragma once
// The terminal front end: shows the screen buffer on a real terminal and reads its keys.
//
// Cells are drawn as Unicode (code page 437 glyphs) in the 16 PC colours, with bright and
// blink as far as the terminal has them; only cells that changed since the last present
// are drawn. Where the glyphs cannot be shown (a locale whose character set is not UTF-8,
// a terminal type without line drawing, or when asked) they are drawn as the nearest
// ASCII: boxes of + - |. A terminal of 8 colours shows the bright ones bold; without
// colours, or with NO_COLOR set, cells on the screen's usual background are drawn in
// normal video and all others in reverse video, so that bars and fields still show.
//
// The terminal's cursor is the screen's while a field is typed into, and otherwise on the
// element the waiting service names (ActiveElements): screen readers follow it. A cursor
// the programs hide stays visible unless Options::hideCursor. Mouse clicks and the wheel
// (curses' mouse, SGR reporting) become the keys the waiting service gave for them. A terminal
// smaller than 80 x 25 shows a request to enlarge it instead of the screen (keys typed meanwhile
// are discarded, since the operator cannot see what they would do), and the screen comes back as
// soon as it is large enough.
//
// Only one terminal is open at a time. It is restored when the object is destroyed, at
// exit, and on SIGINT, SIGTERM, SIGHUP, SIGQUIT and the crash signals (which then take
// their default action).

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/keyboard.h"
#include "platform/screen.h"

namespace kps {

// The terminal's input has ended (the terminal went away): no key can ever come.
struct TerminalClosed : std::runtime_error {
  TerminalClosed() : std::runtime_error("the terminal's input has ended") {}
};

// True when standard input and output are both a terminal, as the terminal front end
// needs; under cron or systemd neither is.
bool hasTerminal();

class Terminal : public Display, public KeySource {
 public:
  struct Options {
    // Restore the terminal on termination and crash signals before they take effect.
    bool handleSignals = true;
    // A fixed size for a terminal that cannot report one (0 = as the terminal reports).
    int rows = 0;
    int columns = 0;
    // Report mouse clicks and the wheel (the terminal's own text selection then needs
    // Shift in most terminals).
    bool mouse = true;
    // ASCII glyphs whatever the locale and terminal could show.
    bool asciiGlyphs = false;
    // Hide the terminal's cursor where the programs hide theirs.
    bool hideCursor = false;
  };

  // The process's own terminal on standard input and output. Null when there is none or
  // its type is unknown; `error` then says why.
  static std::unique_ptr<Terminal> open(const Options& options, std::string& error);
  // A terminal of type `type` (a terminfo name) on the given descriptors, which stay
  // the caller's: for drawing off screen, e.g. into /dev/null or a pipe.
  static std::unique_ptr<Terminal> openOn(int inputFd, int outputFd, const std::string& type,
                                          const Options& options, std::string& error);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void present(const Screen& screen) override;
  // Hands the terminal to an outside program in its normal modes, and takes it back
  // with a full repaint.
  void stepAside() override;
  void resume(const Screen& screen) override;

  // Waits without using the CPU; a resize meanwhile redraws the last screen presented.
  // Throws TerminalClosed when the input has ended.
  std::optional<std::string> nextKey(std::optional<std::chrono::milliseconds> timeout) override;

  // Rings the terminal's bell (a flash where it has none).
  void bell();

  int rows() const;
  int columns() const;
  bool tooSmall() const;
  // How the cells are drawn, as chosen at the open.
  bool drawsAscii() const;
  bool hasMouse() const;
  static std::string tooSmallMessage(int columns, int rows);

  struct State;  // the curses side, kept out of this header (public for its helpers)

 private:
  explicit Terminal(std::unique_ptr<State> state);
  void redrawAll();
  void showTooSmall();
  void drawChangedCells(const Screen& screen);
  void placeCursor(const Screen& screen);
  std::optional<std::string> takeDecodedKey();

  std::unique_ptr<State> state_;
};

}  // namespace kps
