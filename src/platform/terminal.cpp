#include "platform/terminal.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <langinfo.h>
#include <linux/kd.h>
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
#include <deque>
#include <iterator>
#include <sstream>
#include <string_view>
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

// Mouse reports in the SGR form, asked for by hand where terminfo names the older form.
constexpr const char* kSgrMouseOn = "\x1b[?1006h";
constexpr const char* kSgrMouseOff = "\x1b[?1006l";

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
  int usualBackground = -1;  // without colours: the background drawn in normal video
  bool mouse = false;        // the terminal reports the mouse
  bool sgrByHand = false;    // SGR reporting was asked for by this code, not by curses

  std::array<Cell, Screen::kRows * Screen::kColumns> shown{};
  bool shownValid = false;     // `shown` is what the terminal holds
  bool tooSmallShown = false;  // the enlarge request is on the terminal
  int cursorMode = -1;         // the last curs_set() value, -1 when unknown
  std::optional<Screen> last;  // the screen last presented, for redraws

  bool aside = false;  // an outside program has the terminal
  bool ended = false;  // curses has been ended for good
  int failedReads = 0;
  KeyDecoder decoder;
  // The keys of a click or a wheel turn still to be handed out.
  std::deque<std::string> pointerKeys;
  // The screen presented last is the one the program waits on: no key was taken since.
  bool elementsCurrent = false;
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

// Straight to the terminal, past curses' buffer: a mode that curses knows nothing of.
void sendRaw(const Terminal::State& state, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(state.outputFd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<size_t>(written));
  }
}

void stopSgrMouse(const Terminal::State& state) {
  if (state.sgrByHand) sendRaw(state, kSgrMouseOff);
}

void endCurses(Terminal::State& state) {
  if (state.ended) return;
  state.ended = true;
  if (!isendwin()) {
    stopSgrMouse(state);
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

// Curses needs a UTF-8 character type to draw the glyphs, and the operator's locale says
// whether the terminal shows UTF-8. Only the character type is touched (number formats
// stay as they are); without UTF-8 it is "C", so that byte-wise character classes hold.
bool useUtf8CharacterType() {
  if (std::setlocale(LC_CTYPE, "") != nullptr && codesetIsUtf8()) return true;
  std::setlocale(LC_CTYPE, "C");
  return false;
}

bool hasCapability(const char* value) {
  return value != nullptr && value != reinterpret_cast<const char*>(-1) && *value != '\0';
}

// A terminal type without line drawing most likely has no box glyphs either.
bool terminalDrawsLines() {
  return hasCapability(tigetstr("acsc"));
}

bool noColourAsked() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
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
  if (noColourAsked() || !has_colors() || start_color() == ERR) return ColourMode::kNone;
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

// The background most cells have: without colours it is drawn in normal video.
int usualBackgroundOf(const Screen& screen) {
  std::array<int, 8> count{};
  for (int row = 1; row <= Screen::kRows; ++row)
    for (int column = 1; column <= Screen::kColumns; ++column)
      ++count[static_cast<size_t>((screen.at(row, column).attr >> 4) & 7)];
  return static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
}

// Bright is a colour of its own on a 16-colour terminal. With 8 colours it is bold, and a
// bright colour on its own dark one (bright blue on blue) is shown in white (or black on
// white) so that it stays readable. Blink is asked for and shows where the terminal can
// blink. Without colours, any background but the usual one is reverse video: the bars,
// titles and fields of every colour pair stand out from the text around them.
Look lookOf(uint8_t attribute, ColourMode mode, int usualBackground) {
  int fg = attribute & 15;
  int bg = (attribute >> 4) & 7;
  attr_t attributes = (attribute & 128) ? A_BLINK : A_NORMAL;
  switch (mode) {
    case ColourMode::kSixteen:
      return {attributes, sixteenColourPair(fg, bg)};
    case ColourMode::kEight:
      if (fg & 8) {
        attributes |= A_BOLD;
        if ((fg & 7) == bg) fg = bg == 7 ? 0 : 7;
      }
      return {attributes, eightColourPair(fg, bg)};
    case ColourMode::kNone:
      break;
  }
  if (fg & 8) attributes |= A_BOLD;
  if (bg != usualBackground) attributes |= A_REVERSE;
  return {attributes, 0};
}

// The nearest ASCII character of a code page 437 glyph: boxes of + - |, arrows as > < ^ v,
// letters without their accents, and '?' for what has no likeness.
char asciiGlyph(uint8_t byte) {
  static const char kAccentsDropped[] = "CueaaaaceeeiiiAAEaAooouuyOUcLY?faiounN";
  if (byte >= 0x20 && byte < 0x7F) return static_cast<char>(byte);
  if (byte >= 0x80 && byte < 0x80 + sizeof kAccentsDropped - 1) return kAccentsDropped[byte - 0x80];
  if (byte >= 0xB3 && byte <= 0xDA) {
    switch (byte) {
      case 0xB3:
      case 0xBA:
        return '|';
      case 0xC4:
      case 0xCD:
        return '-';
      default:
        return '+';
    }
  }
  switch (byte) {
    case 0x00:
    case 0xFF:
      return ' ';
    case 0xB0:
    case 0xB1:
    case 0xB2:
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
    case 0xFE:
      return '#';
    case 0x10:
    case 0x1A:
      return '>';
    case 0x11:
    case 0x1B:
      return '<';
    case 0x18:
    case 0x1E:
      return '^';
    case 0x19:
    case 0x1F:
      return 'v';
    case 0x12:
    case 0x17:
      return '|';
    case 0x1D:
      return '-';
    case 0x07:
    case 0x08:
    case 0xF9:
    case 0xFA:
      return '.';
    case 0x04:
    case 0x0F:
      return '*';
    case 0xF8:
      return 'o';
    case 0xF1:
      return '+';
    case 0xF2:
      return '>';
    case 0xF3:
      return '<';
    case 0xF6:
      return '/';
    case 0xF7:
      return '~';
    default:
      return '?';
  }
}

void drawCell(const Terminal::State& state, int row, int column, Cell cell) {
  Look look = lookOf(cell.attr, state.colours, state.usualBackground);
  wchar_t text[2] = {0, 0};
  if (state.unicode)
    text[0] = static_cast<wchar_t>(cp437::toUnicode(cell.ch));
  else
    text[0] = static_cast<wchar_t>(asciiGlyph(cell.ch));
  cchar_t drawn;
  setcchar(&drawn, text, look.attributes, look.pair, nullptr);
  // The bottom-right cell reports an error (the cursor cannot move on) but is drawn.
  mvwadd_wch(stdscr, row, column, &drawn);
}

// Curses reads the mouse of a terminal named "linux" through the console's mouse server,
// which only a Linux console has; elsewhere (ssh, tmux) it fails and leaves memory behind.
// Asked of the console itself, unless the operator named the terminal types.
void keepConsoleMouseToTheConsole(int outputFd) {
  int mode = 0;
  if (ioctl(outputFd, KDGETMODE, &mode) != 0) setenv("NCURSES_GPM_TERMS", "", 0);
}

// Clicks and the wheel only: no motion, and no wait after a press to see whether it
// becomes a click or a double click (the services count a second click themselves).
// Curses switches the reporting on; SGR reports are read by the key decoder, in order.
void startMouse(Terminal::State& state) {
  mouseinterval(0);
  if (mousemask(BUTTON1_PRESSED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr) == 0) return;
  state.mouse = true;
  const char* protocol = tigetstr("kmous");
  state.sgrByHand = !(hasCapability(protocol) && std::strcmp(protocol, "\x1b[<") == 0);
  if (state.sgrByHand)
    sendRaw(state, kSgrMouseOn);
  else
    define_key("\x1b[<", 0);  // curses would hand out a burst of reports last first
}

std::optional<PointerEvent> pointerOf(const MEVENT& event) {
  PointerEvent pointer{PointerEvent::Kind::kClick, event.y + 1, event.x + 1};
  if (event.bstate & BUTTON1_PRESSED) return pointer;
  if (event.bstate & BUTTON4_PRESSED)
    pointer.kind = PointerEvent::Kind::kWheelUp;
  else if (event.bstate & BUTTON5_PRESSED)
    pointer.kind = PointerEvent::Kind::kWheelDown;
  else
    return std::nullopt;
  return pointer;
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
  state->unicode = useUtf8CharacterType() && !options.asciiGlyphs;

  if (options.mouse) keepConsoleMouseToTheConsole(state->outputFd);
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
  if (!terminalDrawsLines()) state->unicode = false;
  if (options.mouse) startMouse(*state);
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

std::unique_ptr<Terminal> Terminal::open(const Options& options, std::string& error) {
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
  auto state = startCurses(stdin, stdout, type, options, error);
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
bool Terminal::drawsAscii() const {
  return !state_->unicode;
}
bool Terminal::hasMouse() const {
  return state_->mouse;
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
  s.elementsCurrent = true;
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
  if (s.colours == ColourMode::kNone) {
    int usual = usualBackgroundOf(screen);
    if (usual != s.usualBackground) s.shownValid = false;  // every cell looks different now
    s.usualBackground = usual;
  }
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

// On the waiting service's focus when it names one, else where the screen has it.
void Terminal::placeCursor(const Screen& screen) {
  State& s = *state_;
  const ActiveElements& elements = screen.activeElements();
  int start = screen.cursorStartLine();
  int end = screen.cursorEndLine();
  bool visible = screen.cursorVisible() && start <= end;
  // The usual cursor is an underline of one or two scan lines; anything taller (the
  // editors' insert cursor, a full block) is shown as the terminal's very visible one.
  int mode = end - start + 1 > 2 && !elements.hasFocus() ? 2 : 1;
  if (!visible) mode = s.options.hideCursor ? 0 : 1;
  if (mode != s.cursorMode) {
    if (curs_set(mode) == ERR && mode == 2) curs_set(1);
    s.cursorMode = mode;
  }
  int row = elements.hasFocus() ? elements.focusRow : screen.cursorRow();
  int column = elements.hasFocus() ? elements.focusColumn : screen.cursorColumn();
  column = std::clamp(column, 1, Screen::kColumns);
  wmove(stdscr, std::clamp(row, 1, Screen::kRows) - 1, column - 1);
}

void Terminal::bell() {
  if (!state_->aside && !state_->ended) beep();
}

// ---- outside programs ----------------------------------------------------------------------

void Terminal::stepAside() {
  State& s = *state_;
  if (s.aside || s.ended) return;
  def_prog_mode();
  stopSgrMouse(s);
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
  if (s.sgrByHand) sendRaw(s, kSgrMouseOn);
  // The outside program may have left the terminal another size.
  struct winsize size {};
  if (s.options.rows == 0 && ioctl(s.outputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
      (size.ws_row != rows() || size.ws_col != columns()))
    resize_term(size.ws_row, size.ws_col);
  redrawAll();
}

// ---- keys --------------------------------------------------------------------------------------

// The next key: one still owed from a click or the wheel, else the decoder's next. A
// pointer event counts on the screen the program waits on; one that comes while the
// program runs between its waits (and polls) falls on no active element.
std::optional<std::string> Terminal::takeDecodedKey() {
  State& s = *state_;
  for (;;) {
    if (!s.pointerKeys.empty()) {
      std::string k = std::move(s.pointerKeys.front());
      s.pointerKeys.pop_front();
      return k;
    }
    std::optional<KeyDecoder::Input> input = s.decoder.takeInput();
    if (!input) return std::nullopt;
    if (auto* k = std::get_if<std::string>(&*input)) return std::move(*k);
    if (!s.mouse || !s.elementsCurrent || !s.last) continue;
    for (std::string& k : s.last->activeElements().keysFor(std::get<PointerEvent>(*input)))
      s.pointerKeys.push_back(std::move(k));
  }
}

std::optional<std::string> Terminal::nextKey(std::optional<std::chrono::milliseconds> timeout) {
  using Clock = std::chrono::steady_clock;
  State& s = *state_;
  if (s.ended) throw TerminalClosed();
  std::optional<Clock::time_point> deadline;
  if (timeout) deadline = Clock::now() + *timeout;

  for (;;) {
    if (auto k = takeDecodedKey()) {
      if (tooSmall()) continue;  // typed blind: the screen cannot be seen
      s.elementsCurrent = false;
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
      if (code == KEY_MOUSE) {
        MEVENT event{};
        if (getmouse(&event) == OK)
          if (auto pointer = pointerOf(event)) s.decoder.addPointer(*pointer);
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
