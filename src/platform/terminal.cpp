#include "platform/terminal.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <vector>

#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/terminal_type.h"

namespace kps {
namespace {

// How long the input may pause inside an escape sequence before a lone Esc is meant.
constexpr int kEscapeDelayMs = 50;
// Reads that fail at once, again and again, mean the input has ended (not a busy wait).
constexpr int kFailedReadsBeforeClosed = 100;

enum class ColourMode { kSixteen, kEight, kNone };

}  // namespace

struct Terminal::State {
  SCREEN* screen = nullptr;
  FILE* input = nullptr;
  FILE* output = nullptr;
  bool ownsFiles = false;
  int outputFd = -1;
  Options options;
  std::string savedLocale;
  bool unicode = true;
  ColourMode colours = ColourMode::kNone;

  std::array<Cell, Screen::kRows * Screen::kColumns> shown{};
  bool shownValid = false;     // `shown` is what the terminal holds
  bool tooSmallShown = false;  // the enlarge request is on the terminal
  int cursorMode = -1;         // the last curs_set() value, -1 when unknown
  std::optional<Screen> last;  // the screen last presented, for redraws

  bool aside = false;  // an outside program has the terminal
  bool ended = false;  // curses has been ended for good
  int failedReads = 0;
  KeyDecoder decoder;
};

namespace {

std::atomic<Terminal::State*> g_active{nullptr};

// ---- restoring the terminal when the process ends -------------------------------------

// Signals that end the process: the terminal is restored before they take effect.
constexpr int kRestoringSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                     SIGABRT, SIGBUS,  SIGFPE, SIGILL};
// Curses sets handlers of its own for some of these and for job control and resizes;
// what was there before it is put back when the terminal closes.
constexpr int kSavedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT,
                                 SIGBUS, SIGFPE,  SIGILL, SIGTSTP, SIGWINCH};
struct sigaction g_originalActions[std::size(kSavedSignals)];

size_t savedIndex(int signalNumber) {
  for (size_t i = 0; i < std::size(kSavedSignals); ++i)
    if (kSavedSignals[i] == signalNumber) return i;
  return 0;  // not reached: every restoring signal is saved
}

void endCurses(Terminal::State& state) {
  if (state.ended) return;
  state.ended = true;
  if (!isendwin()) {
    curs_set(1);
    endwin();
  }
}

extern "C" void restoreAndReraise(int signalNumber) {
  if (Terminal::State* state = g_active.load()) endCurses(*state);
  // Let the signal do what it would have done without us: usually end the process.
  sigaction(signalNumber, &g_originalActions[savedIndex(signalNumber)], nullptr);
  raise(signalNumber);
}

void saveOriginalSignalActions() {
  for (size_t i = 0; i < std::size(kSavedSignals); ++i)
    sigaction(kSavedSignals[i], nullptr, &g_originalActions[i]);
}

void restoreOriginalSignalActions() {
  for (size_t i = 0; i < std::size(kSavedSignals); ++i)
    sigaction(kSavedSignals[i], &g_originalActions[i], nullptr);
}

void installSignalHandlers() {
  for (int signalNumber : kRestoringSignals) {
    // An ignored signal (SIGHUP under nohup) stays ignored.
    if (g_originalActions[savedIndex(signalNumber)].sa_handler == SIG_IGN) continue;
    struct sigaction ours {};
    ours.sa_handler = restoreAndReraise;
    sigemptyset(&ours.sa_mask);
    sigaction(signalNumber, &ours, nullptr);
  }
}

void restoreAtExit() {
  if (Terminal::State* state = g_active.load()) endCurses(*state);
}

// ---- locale and colours -----------------------------------------------------------------

bool codesetIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Curses needs a UTF-8 character type to draw the glyphs. Only the character type is
// touched (number formats stay as they are), and only for a UTF-8 locale, so that
// byte-wise character classes behave as in the "C" locale.
bool useUtf8CharacterType() {
  for (const char* name : {"", "C.UTF-8", "C.utf8", "en_US.UTF-8"})
    if (std::setlocale(LC_CTYPE, name) != nullptr && codesetIsUtf8()) return true;
  std::setlocale(LC_CTYPE, "C");
  return false;
}

// The PC numbers its colours blue-green-red from the low bit, curses red-green-blue.
short cursesColour(int pcColour) {
  int c = pcColour & 7;
  return static_cast<short>(((c & 1) << 2) | (c & 2) | ((c & 4) >> 2) | (pcColour & 8));
}

short sixteenColourPair(int foreground, int background) {
  return static_cast<short>(1 + foreground + 16 * background);
}

// With 64 pairs, pair 0 (fixed by curses) must be one of them: white on black.
short eightColourPair(int foreground, int background) {
  return static_cast<short>(((foreground & 7) ^ 7) + 8 * background);
}

ColourMode setUpColours() {
  if (!has_colors() || start_color() == ERR) return ColourMode::kNone;
  if (COLORS >= 16 && COLOR_PAIRS > 16 * 8) {
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 16; ++fg)
        init_pair(sixteenColourPair(fg, bg), cursesColour(fg), cursesColour(bg));
    return ColourMode::kSixteen;
  }
  if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 8; ++fg)
        if (short pair = eightColourPair(fg, bg); pair != 0)
          init_pair(pair, cursesColour(fg), cursesColour(bg));
    return ColourMode::kEight;
  }
  return ColourMode::kNone;
}

struct Look {
  attr_t attributes;
  short pair;
};

// Bright is a colour of its own on a 16-colour terminal and bold elsewhere; blink is
// asked for and shows where the terminal can blink. Without colours, a light background
// becomes reverse video.
Look lookOf(uint8_t attribute, ColourMode mode) {
  int fg = attribute & 15;
  int bg = (attribute >> 4) & 7;
  attr_t attributes = (attribute & 128) ? A_BLINK : A_NORMAL;
  switch (mode) {
    case ColourMode::kSixteen:
      return {attributes, sixteenColourPair(fg, bg)};
    case ColourMode::kEight:
      if (fg & 8) attributes |= A_BOLD;
      return {attributes, eightColourPair(fg, bg)};
    case ColourMode::kNone:
      break;
  }
  if (fg & 8) attributes |= A_BOLD;
  if (bg > (fg & 7)) attributes |= A_REVERSE;
  return {attributes, 0};
}

// Without a UTF-8 character type: line drawing through the terminal's alternate
// character set, letters without their accents, and '?' for the rest.
chtype plainGlyph(uint8_t byte) {
  static const char kAccentsDropped[] = "CueaaaaceeeiiiAAEaAooouuyOUcLY?faiounN";
  if (byte >= 0x20 && byte < 0x7F) return byte;
  if (byte >= 0x80 && byte < 0x80 + sizeof kAccentsDropped - 1)
    return static_cast<unsigned char>(kAccentsDropped[byte - 0x80]);
  switch (byte) {
    case 0x00:
    case 0xFF:
      return ' ';
    case 0xB3:
    case 0xBA:
      return ACS_VLINE;
    case 0xC4:
    case 0xCD:
      return ACS_HLINE;
    case 0xDA:
    case 0xC9:
    case 0xD5:
    case 0xD6:
      return ACS_ULCORNER;
    case 0xBF:
    case 0xBB:
    case 0xB8:
    case 0xB7:
      return ACS_URCORNER;
    case 0xC0:
    case 0xC8:
    case 0xD4:
    case 0xD3:
      return ACS_LLCORNER;
    case 0xD9:
    case 0xBC:
    case 0xBE:
    case 0xBD:
      return ACS_LRCORNER;
    case 0xC3:
    case 0xCC:
    case 0xC6:
    case 0xC7:
      return ACS_LTEE;
    case 0xB4:
    case 0xB9:
    case 0xB5:
    case 0xB6:
      return ACS_RTEE;
    case 0xC2:
    case 0xCB:
    case 0xD1:
    case 0xD2:
      return ACS_TTEE;
    case 0xC1:
    case 0xCA:
    case 0xCF:
    case 0xD0:
      return ACS_BTEE;
    case 0xC5:
    case 0xCE:
    case 0xD8:
    case 0xD7:
      return ACS_PLUS;
    case 0xB0:
    case 0xB1:
    case 0xB2:
      return ACS_CKBOARD;
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
    case 0xFE:
      return ACS_BLOCK;
    case 0x10:
    case 0x1A:
      return ACS_RARROW;
    case 0x11:
    case 0x1B:
      return ACS_LARROW;
    case 0x18:
    case 0x1E:
      return ACS_UARROW;
    case 0x19:
    case 0x1F:
      return ACS_DARROW;
    case 0xF8:
      return ACS_DEGREE;
    case 0xF1:
      return ACS_PLMINUS;
    case 0xF2:
      return ACS_GEQUAL;
    case 0xF3:
      return ACS_LEQUAL;
    case 0xE3:
      return ACS_PI;
    case 0x07:
    case 0xF9:
    case 0xFA:
      return ACS_BULLET;
    case 0x04:
      return ACS_DIAMOND;
    default:
      return '?';
  }
}

void drawCell(const Terminal::State& state, int row, int column, Cell cell) {
  Look look = lookOf(cell.attr, state.colours);
  wchar_t text[2] = {0, 0};
  if (state.unicode) {
    text[0] = static_cast<wchar_t>(cp437::toUnicode(cell.ch));
  } else {
    chtype glyph = plainGlyph(cell.ch);
    text[0] = static_cast<wchar_t>(glyph & A_CHARTEXT);
    look.attributes |= glyph & A_ALTCHARSET;
  }
  cchar_t drawn;
  setcchar(&drawn, text, look.attributes, look.pair, nullptr);
  // The bottom-right cell reports an error (the cursor cannot move on) but is drawn.
  mvwadd_wch(stdscr, row, column, &drawn);
}

std::unique_ptr<Terminal::State> startCurses(FILE* input, FILE* output, const std::string& type,
                                             const Terminal::Options& options, std::string& error) {
  auto state = std::make_unique<Terminal::State>();
  state->input = input;
  state->output = output;
  state->outputFd = fileno(output);
  state->options = options;
  if (auto problem = terminalTypeProblem(type, state->outputFd)) {
    error = *problem;
    return nullptr;
  }
  if (const char* locale = std::setlocale(LC_CTYPE, nullptr)) state->savedLocale = locale;
  state->unicode = useUtf8CharacterType();

  saveOriginalSignalActions();
  state->screen = newterm(type.c_str(), output, input);
  if (state->screen == nullptr) {
    restoreOriginalSignalActions();
    std::setlocale(LC_CTYPE, state->savedLocale.c_str());
    error = "cannot start the terminal of type \"" + type + "\"";
    return nullptr;
  }
  set_term(state->screen);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  set_escdelay(kEscapeDelayMs);
  state->colours = setUpColours();
  if (options.rows > 0 && options.columns > 0) resize_term(options.rows, options.columns);
  return state;
}

}  // namespace

// ---- opening and closing ------------------------------------------------------------------

Terminal::Terminal(std::unique_ptr<State> state) : state_(std::move(state)) {
  g_active.store(state_.get());
  static const bool registered = std::atexit(restoreAtExit) == 0;
  (void)registered;
  if (state_->options.handleSignals) installSignalHandlers();
}

bool hasTerminal() {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

std::unique_ptr<Terminal> Terminal::open(std::string& error) {
  if (g_active.load() != nullptr) {
    error = "the terminal is already open";
    return nullptr;
  }
  if (!hasTerminal()) {
    error = "standard input and output are not a terminal";
    return nullptr;
  }
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') {
    error = "the terminal type is not known: TERM is not set";
    return nullptr;
  }
  auto state = startCurses(stdin, stdout, type, Options{}, error);
  if (!state) return nullptr;
  return std::unique_ptr<Terminal>(new Terminal(std::move(state)));
}

std::unique_ptr<Terminal> Terminal::openOn(int inputFd, int outputFd, const std::string& type,
                                           const Options& options, std::string& error) {
  if (g_active.load() != nullptr) {
    error = "the terminal is already open";
    return nullptr;
  }
  FILE* input = fdopen(dup(inputFd), "r");
  FILE* output = fdopen(dup(outputFd), "w");
  if (input == nullptr || output == nullptr) {
    error = std::string("cannot use the terminal's descriptors: ") + std::strerror(errno);
    if (input != nullptr) fclose(input);
    if (output != nullptr) fclose(output);
    return nullptr;
  }
  auto state = startCurses(input, output, type, options, error);
  if (!state) {
    fclose(input);
    fclose(output);
    return nullptr;
  }
  state->ownsFiles = true;
  return std::unique_ptr<Terminal>(new Terminal(std::move(state)));
}

Terminal::~Terminal() {
  State& s = *state_;
  endCurses(s);
  restoreOriginalSignalActions();
  g_active.store(nullptr);
  delscreen(s.screen);
  if (s.ownsFiles) {
    fclose(s.input);
    fclose(s.output);
  }
  std::setlocale(LC_CTYPE, s.savedLocale.c_str());
}

// ---- size ------------------------------------------------------------------------------------

int Terminal::rows() const {
  return getmaxy(stdscr);
}
int Terminal::columns() const {
  return getmaxx(stdscr);
}
bool Terminal::tooSmall() const {
  return rows() < Screen::kRows || columns() < Screen::kColumns;
}

std::string Terminal::tooSmallMessage(int columns, int rows) {
  return "The suite needs a terminal of at least 80 x 25; this one is " + std::to_string(columns) +
         " x " + std::to_string(rows) + ". Please enlarge it.";
}

void Terminal::showTooSmall() {
  State& s = *state_;
  if (s.tooSmallShown) return;
  werase(stdscr);
  auto lines = wrapWords(tooSmallMessage(columns(), rows()), static_cast<size_t>(columns()));
  for (int i = 0; i < static_cast<int>(lines.size()) && i < rows(); ++i)
    mvwaddnstr(stdscr, i, 0, lines[static_cast<size_t>(i)].c_str(), columns());
  curs_set(0);
  s.cursorMode = 0;
  wrefresh(stdscr);
  s.tooSmallShown = true;
  s.shownValid = false;
}

// Everything on the terminal is unknown now: the next present draws every cell.
void Terminal::redrawAll() {
  State& s = *state_;
  s.shownValid = false;
  s.tooSmallShown = false;
  s.cursorMode = -1;
  clearok(curscr, TRUE);
  if (s.last)
    present(*s.last);
  else if (tooSmall())
    showTooSmall();
}

// ---- drawing --------------------------------------------------------------------------------

void Terminal::present(const Screen& screen) {
  State& s = *state_;
  s.last = screen;
  if (s.aside || s.ended) return;
  if (tooSmall()) {
    showTooSmall();
    return;
  }
  drawChangedCells(screen);
  placeCursor(screen);
  wrefresh(stdscr);
}

void Terminal::drawChangedCells(const Screen& screen) {
  State& s = *state_;
  if (!s.shownValid) werase(stdscr);  // also clears what lies beyond 80 x 25
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      const Cell& cell = screen.at(row, column);
      Cell& shown = s.shown[static_cast<size_t>((row - 1) * Screen::kColumns + column - 1)];
      if (s.shownValid && cell == shown) continue;
      drawCell(s, row - 1, column - 1, cell);
      shown = cell;
    }
  }
  s.shownValid = true;
  s.tooSmallShown = false;
}

void Terminal::placeCursor(const Screen& screen) {
  State& s = *state_;
  int start = screen.cursorStartLine();
  int end = screen.cursorEndLine();
  bool visible = screen.cursorVisible() && start <= end;
  // The usual cursor is an underline of one or two scan lines; anything taller (the
  // editors' insert cursor, a full block) is shown as the terminal's very visible one.
  int mode = !visible ? 0 : (end - start + 1 > 2 ? 2 : 1);
  if (mode != s.cursorMode) {
    if (curs_set(mode) == ERR && mode == 2) curs_set(1);
    s.cursorMode = mode;
  }
  int column = std::min(screen.cursorColumn(), Screen::kColumns);
  wmove(stdscr, screen.cursorRow() - 1, column - 1);
}

void Terminal::bell() {
  if (!state_->aside && !state_->ended) beep();
}

// ---- outside programs ----------------------------------------------------------------------

void Terminal::stepAside() {
  State& s = *state_;
  if (s.aside || s.ended) return;
  def_prog_mode();
  curs_set(1);
  endwin();
  s.aside = true;
}

void Terminal::resume(const Screen& screen) {
  State& s = *state_;
  s.last = screen;
  if (!s.aside || s.ended) {
    present(screen);
    return;
  }
  s.aside = false;
  reset_prog_mode();
  // The outside program may have left the terminal another size.
  struct winsize size {};
  if (s.options.rows == 0 && ioctl(s.outputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
      (size.ws_row != rows() || size.ws_col != columns()))
    resize_term(size.ws_row, size.ws_col);
  redrawAll();
}

// ---- keys --------------------------------------------------------------------------------------

std::optional<std::string> Terminal::nextKey(std::optional<std::chrono::milliseconds> timeout) {
  using Clock = std::chrono::steady_clock;
  State& s = *state_;
  if (s.ended) throw TerminalClosed();
  std::optional<Clock::time_point> deadline;
  if (timeout) deadline = Clock::now() + *timeout;

  for (;;) {
    if (auto k = s.decoder.takeKey()) {
      if (tooSmall()) continue;  // typed blind: the screen cannot be seen
      return k;
    }
    int waitMs = -1;
    if (s.decoder.pendingEscape()) {
      waitMs = kEscapeDelayMs;
    } else if (deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
      waitMs = static_cast<int>(std::clamp<long long>(left.count(), 0, 3600 * 1000));
    }
    wtimeout(stdscr, waitMs);
    errno = 0;
    wint_t ch = 0;
    auto started = Clock::now();
    int got = wget_wch(stdscr, &ch);

    if (got == ERR) {
      if (s.decoder.pendingEscape()) {
        s.decoder.inputPaused();
        continue;
      }
      bool timedOut = deadline && Clock::now() >= *deadline;
      if (timedOut) return std::nullopt;
      // Woken early: a signal, or an input that has ended and fails every read at once.
      bool early = waitMs < 0 || Clock::now() - started < std::chrono::milliseconds(waitMs) / 2;
      if (early && errno != EINTR && ++s.failedReads >= kFailedReadsBeforeClosed)
        throw TerminalClosed();
      continue;
    }
    s.failedReads = 0;
    if (got == KEY_CODE_YES) {
      int code = static_cast<int>(ch);
      if (code == KEY_RESIZE) {
        redrawAll();
        continue;
      }
      const char* name = code > KEY_MAX ? keyname(code) : nullptr;
      s.decoder.addKeypadCode(code, name != nullptr ? name : "");
      continue;
    }
    s.decoder.addChar(static_cast<char32_t>(ch));
  }
}

}  // namespace kps
