#include "platform/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>

#include "platform/error.h"
#include "platform/keys.h"
#include "platform/screen.h"

namespace kps {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A terminal drawn into a file, with keys typed into a pipe.
class TerminalOffScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    // The glyphs are drawn as Unicode in a UTF-8 locale only.
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("NO_COLOR");
    char path[] = "/tmp/kps_terminal_test_XXXXXX";
    outputFd_ = mkstemp(path);
    ASSERT_GE(outputFd_, 0);
    unlink(path);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    inputRead_ = fds[0];
    inputWrite_ = fds[1];
  }

  void TearDown() override {
    // The terminal was opened on these descriptors, so it has to go before they are closed; a
    // descriptor number closed too early could be reused by something else.
    terminal_.reset();
    close(outputFd_);
    close(inputRead_);
    // A test that ends the input closes this end itself and sets -1, which avoids closing the
    // number twice.
    if (inputWrite_ >= 0) close(inputWrite_);
  }

  Terminal& openSized(int rows, int columns, Terminal::Options options = {},
                      const std::string& type = "xterm-256color") {
    std::string error;
    options.handleSignals = false;
    options.rows = rows;
    options.columns = columns;
    terminal_ = Terminal::openOn(inputRead_, outputFd_, type, options, error);
    EXPECT_NE(terminal_, nullptr) << error;
    if (!terminal_) throw std::runtime_error(error);
    newOutput();
    return *terminal_;
  }

  // What the terminal was sent since the last call.
  std::string newOutput() {
    // The end of the file is also where the terminal writes next, so this seek disturbs nothing,
    // and pread leaves that shared offset alone. With nothing new, end equals read_ and the result
    // is empty.
    off_t end = lseek(outputFd_, 0, SEEK_END);
    std::string text(static_cast<size_t>(end - read_), '\0');
    EXPECT_EQ(pread(outputFd_, text.data(), text.size(), read_), static_cast<ssize_t>(text.size()));
    read_ = end;
    return text;
  }

  // The pipe keeps the bytes until they are read, so keys can be typed before nextKey is called.
  void type(const std::string& bytes) {
    ASSERT_EQ(write(inputWrite_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int outputFd_ = -1;
  int inputRead_ = -1;
  int inputWrite_ = -1;
  // File offset up to which newOutput has already handed out the bytes.
  off_t read_ = 0;
  std::unique_ptr<Terminal> terminal_;
};

TEST_F(TerminalOffScreen, DrawsGlyphsAndThenOnlyWhatChanged) {
  Terminal& terminal = openSized(25, 80);
  Screen screen;
  screen.locate(1, 1);
  // The screen stores one byte per cell in the PC character set; the terminal gets the matching
  // UTF-8 glyphs, so \xC9 leaves as ╔ and \x10 as ►.
  screen.print("\xC9\xCD\xBB Total \x10");
  terminal.present(screen);
  std::string first = newOutput();
  EXPECT_NE(first.find("╔═╗ Total ►"), std::string::npos);

  screen.setChar(12, 40, 'X');
  terminal.present(screen);
  std::string second = newOutput();
  EXPECT_NE(second.find('X'), std::string::npos);
  // Fewer than 80 bytes cannot even repaint one row of 80 cells.
  EXPECT_LT(second.size(), 80u) << "one changed cell, not a repaint";

  terminal.present(screen);
  EXPECT_EQ(newOutput(), "") << "nothing changed";
}

// The PC counts colours blue-green-red from the low bit; the terminal red-green-blue.
TEST_F(TerminalOffScreen, ColoursSwapRedAndBlueAndBrightIsAColour) {
  Terminal& terminal = openSized(25, 80);
  Screen screen;
  // PC colour 4 is red, number 1 on the terminal, hence 30 + 1 = 31; PC blue 1 becomes 4, hence 40
  // + 4 = 44 for the background.
  screen.setCell(1, 1, Cell{'R', attributeOf(4, 1)});  // red on blue
  terminal.present(screen);
  std::string out = newOutput();
  EXPECT_NE(out.find("\x1b[31m"), std::string::npos) << "red foreground";
  EXPECT_NE(out.find("\x1b[44m"), std::string::npos) << "blue background";

  // 14 is 8 + 6: the bright bit plus brown, which is number 3 on the terminal. Bright foregrounds
  // start at 90, so 93 is sent and not bold with 33.
  screen.setCell(1, 1, Cell{'Y', attributeOf(14, 0)});  // yellow, i.e. bright brown
  terminal.present(screen);
  EXPECT_NE(newOutput().find("\x1b[93m"), std::string::npos) << "bright yellow";

  // 17 is 16 + 1: from 16 up a foreground means the same colour blinking.
  screen.setCell(1, 1, Cell{'B', attributeOf(17, 1)});  // blinking blue on blue
  terminal.present(screen);
  EXPECT_NE(newOutput().find(";5m"), std::string::npos) << "blink";
}

// The editors show insert mode with a taller cursor than overwrite mode; the terminal's
// "very visible" cursor stands for any cursor more than two scan lines high.
TEST_F(TerminalOffScreen, CursorFollowsTheScreensPositionVisibilityAndShape) {
  Terminal::Options options;
  options.hideCursor = true;
  Terminal& terminal = openSized(25, 80, options);
  const std::string hidden = "\x1b[?25l";
  const std::string normal = "\x1b[?12l\x1b[?25h";
  const std::string tall = "\x1b[?12;25h";
  struct Case {
    int start, end;
    bool visible;
    const std::string& expected;
    const std::string& notExpected;
  };
  const Case cases[] = {
      {7, 12, true, tall, normal}, {11, 12, true, normal, tall}, {5, 9, true, tall, normal},
      {0, 7, true, tall, normal},  {6, 7, true, normal, tall},   {12, 13, true, normal, tall},
      {0, 7, false, hidden, tall},
  };
  Screen screen;
  screen.locate(12, 34);
  for (const Case& c : cases) {
    Screen before;  // the other visibility, so that each case has something to show
    before.setCursorVisible(!c.visible);
    terminal.present(before);
    newOutput();
    screen.setCursorShape(c.start, c.end);
    screen.setCursorVisible(c.visible);
    terminal.present(screen);
    std::string out = newOutput();
    EXPECT_NE(out.find(c.expected), std::string::npos)
        << "scan lines " << c.start << "-" << c.end << (c.visible ? "" : " hidden");
    EXPECT_EQ(out.find(c.notExpected), std::string::npos) << "scan lines " << c.start;
    EXPECT_NE(out.find("\x1b[12;34H"), std::string::npos) << "cursor at row 12, column 34";
  }
}

TEST_F(TerminalOffScreen, TooSmallTerminalAsksToBeEnlarged) {
  // The arguments are rows, then columns; the message names columns first, so 20 and 60 come out
  // as "60 x 20".
  Terminal& terminal = openSized(20, 60);
  EXPECT_TRUE(terminal.tooSmall());
  Screen screen;
  screen.print("HIDDEN");
  terminal.present(screen);
  std::string out = newOutput();
  EXPECT_NE(out.find("The suite needs a terminal of at least 80 x 25; this one is"),
            std::string::npos);
  EXPECT_NE(out.find("60 x 20. Please enlarge it."), std::string::npos);
  EXPECT_EQ(out.find("HIDDEN"), std::string::npos);

  // Keys typed at the unreadable screen are not passed on.
  type("a");
  // The key was already waiting in the pipe, so no result within 100 ms means it was swallowed,
  // not that it came late.
  EXPECT_EQ(terminal.nextKey(milliseconds(100)), std::nullopt);
}

TEST(TerminalMessage, TooSmallText) {
  EXPECT_EQ(Terminal::tooSmallMessage(70, 24),
            "The suite needs a terminal of at least 80 x 25; this one is 70 x 24. "
            "Please enlarge it.");
}

TEST_F(TerminalOffScreen, KeysFromKeypadCodesAndFromTheTable) {
  Terminal& terminal = openSized(25, 80);
  // "\x1bOP" is F1 in the terminal type's own description; "\x1b[A" and "\x1b[[A" are not.
  type("\x1bOP\x1b[A\x1b[[Ab\x7f\r");
  // The bytes arrive in one go without pauses, so the sequences have to be told apart by content
  // alone. F1 is expected twice because two different sequences stand for it.
  for (const std::string& expected : {key::function(1), key::kUp, key::function(1),
                                      std::string("b"), key::kBackspace, key::kEnter})
    EXPECT_EQ(terminal.nextKey(milliseconds(1000)), expected);
}

TEST_F(TerminalOffScreen, LoneEscArrivesAfterTheEscapeDelay) {
  Terminal& terminal = openSized(25, 80);
  type("\x1b");
  auto start = steady_clock::now();
  EXPECT_EQ(terminal.nextKey(milliseconds(2000)), key::kEsc);
  // Less than half of the 2 second limit, so the escape delay ended the wait and not the caller's
  // timeout.
  EXPECT_LT(steady_clock::now() - start, milliseconds(1000));
}

TEST_F(TerminalOffScreen, WaitEndsAtTheTimeoutWithoutAKey) {
  Terminal& terminal = openSized(25, 80);
  auto start = steady_clock::now();
  EXPECT_EQ(terminal.nextKey(milliseconds(60)), std::nullopt);
  auto waited = steady_clock::now() - start;
  // 5 ms of slack below the requested 60 allow for a coarse timer; the upper bound is wide so that
  // a busy machine does not fail the test.
  EXPECT_GE(waited, milliseconds(55));
  EXPECT_LT(waited, milliseconds(1000));
  EXPECT_EQ(terminal.nextKey(milliseconds(0)), std::nullopt) << "a poll";
}

TEST_F(TerminalOffScreen, EndedInputIsReportedNotWaitedOnForever) {
  Terminal& terminal = openSized(25, 80);
  type("k");
  close(inputWrite_);
  inputWrite_ = -1;
  // nullopt means waiting without a limit. The byte written before the close is still delivered;
  // the end of input is reported by the next call, which would otherwise never return.
  EXPECT_EQ(terminal.nextKey(std::nullopt), "k");
  EXPECT_THROW(terminal.nextKey(std::nullopt), TerminalClosed);
}

TEST_F(TerminalOffScreen, OnlyOneTerminalAtATime) {
  openSized(25, 80);
  std::string error;
  // Even the same descriptors are refused while the first terminal is open; the caller gets a null
  // pointer and the reason in error.
  EXPECT_EQ(Terminal::openOn(inputRead_, outputFd_, "xterm-256color", {}, error), nullptr);
  EXPECT_EQ(error, "the terminal is already open");
}

TEST_F(TerminalOffScreen, UnusableTerminalTypesFailWithAMessage) {
  std::string error;
  EXPECT_EQ(Terminal::openOn(inputRead_, outputFd_, "no-such-terminal-type", {}, error), nullptr);
  EXPECT_NE(error.find("\"no-such-terminal-type\" is not known"), std::string::npos) << error;
  // This type exists in terminal databases but has no cursor addressing, so it takes another path
  // to refusal than an unknown name.
  EXPECT_EQ(Terminal::openOn(inputRead_, outputFd_, "dumb", {}, error), nullptr);
  EXPECT_NE(error.find("\"dumb\" cannot place the cursor"), std::string::npos) << error;
  // No terminal was opened in this test, so read_ is still 0 and this covers the whole file.
  EXPECT_EQ(newOutput(), "") << "nothing sent to a terminal that was refused";
}

TEST(TerminalOpen, WithoutATerminalFailsWithAMessage) {
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) GTEST_SKIP() << "running in a terminal";
  std::string error;
  EXPECT_EQ(Terminal::open({}, error), nullptr);
  EXPECT_NE(error.find("not a terminal"), std::string::npos) << error;
}

TEST_F(TerminalOffScreen, ResumeRepaintsTheWholeScreen) {
  Terminal& terminal = openSized(25, 80);
  Screen screen;
  screen.print("KEEP ME");
  terminal.present(screen);
  newOutput();
  terminal.stepAside();
  // Whatever stepping aside sent is dropped too, so the text found below can come only from
  // resume, although the screen itself never changed.
  newOutput();
  terminal.resume(screen);
  EXPECT_NE(newOutput().find("KEEP ME"), std::string::npos);
}

// An outside program may hide the cursor and end without showing it again: on the way
// back the suite's cursor is sent again, whatever the terminal was told before.
TEST_F(TerminalOffScreen, ResumeSendsTheCursorAgain) {
  Terminal& terminal = openSized(25, 80);
  Screen screen;
  terminal.present(screen);
  terminal.stepAside();
  const char hide[] = "\x1b[?25l";  // what the outside program left
  // Written past the Terminal, which therefore cannot know of it; the - 1 leaves out the string's
  // closing zero byte. The next newOutput discards the sequence so that it is not searched below.
  ASSERT_EQ(write(outputFd_, hide, sizeof hide - 1), static_cast<ssize_t>(sizeof hide - 1));
  newOutput();
  terminal.resume(screen);
  EXPECT_NE(newOutput().find("\x1b[?25h"), std::string::npos);
}

// Screen readers follow the terminal's cursor: a cursor the programs hide stays shown
// unless asked, and while a service waits it sits on the element the service names.
TEST_F(TerminalOffScreen, CursorStaysShownAndGoesToTheWaitingElement) {
  Terminal& terminal = openSized(25, 80);
  Screen screen;
  screen.locate(12, 34);
  screen.setCursorVisible(false);
  terminal.present(screen);
  std::string out = newOutput();
  EXPECT_EQ(out.find("\x1b[?25l"), std::string::npos) << "hidden without --hide-cursor";
  EXPECT_NE(out.find("\x1b[12;34H"), std::string::npos);

  ActiveElements menu;
  menu.focusRow = 9;
  menu.focusColumn = 30;
  screen.setActiveElements(menu);
  terminal.present(screen);
  EXPECT_NE(newOutput().find("\x1b[9;30H"), std::string::npos) << "on the menu item";
  screen.clearActiveElements();
  terminal.present(screen);
  EXPECT_NE(newOutput().find("\x1b[12;34H"), std::string::npos) << "the screen's own again";
}

// curses reads SGR reports itself on terminal types that name them (xterm); on others
// (tmux's "screen") the decoder reads them.
TEST_F(TerminalOffScreen, ClicksAndTheWheelBecomeTheKeysOfTheScreenWaitedOn) {
  for (const char* terminalType : {"xterm-256color", "screen"}) {
    SCOPED_TRACE(terminalType);
    Terminal& terminal = openSized(25, 80, {}, terminalType);
    EXPECT_TRUE(terminal.hasMouse());
    Screen screen;
    ActiveElements list;
    list.clickAreas.push_back({5, 8, 12, {key::kDown, key::kDown}});
    list.clickAreas.push_back({6, 8, 12, {key::kEnter}});
    list.wheelDown = {key::kDown};
    list.wheelUp = {key::kUp};
    screen.setActiveElements(list);
    terminal.present(screen);
    // A press and its release on row 5 column 10, a click beside the area, the wheel.
    type("\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<0;13;5M\x1b[<65;1;1M\x1b[<64;1;1Mx");
    for (const std::string& expected : {key::kDown, key::kDown, key::kDown, key::kUp}) {
      terminal.present(screen);  // as every wait of the programs does
      EXPECT_EQ(terminal.nextKey(milliseconds(1000)), expected);
    }
    terminal.present(screen);
    EXPECT_EQ(terminal.nextKey(milliseconds(1000)), "x");
    // A click while the program runs between its waits falls on no element.
    type("\x1b[<0;9;6My");
    EXPECT_EQ(terminal.nextKey(milliseconds(1000)), "y");
    terminal.present(screen);
    type("\x1b[<0;9;6M");
    EXPECT_EQ(terminal.nextKey(milliseconds(1000)), key::kEnter);
    terminal_.reset();
  }
}

TEST_F(TerminalOffScreen, NoMouseWhenAskedOrWhereTheTerminalHasNone) {
  Terminal::Options options;
  options.mouse = false;
  EXPECT_FALSE(openSized(25, 80, options).hasMouse());
  EXPECT_EQ(newOutput().find("\x1b[?1000h"), std::string::npos);
  terminal_.reset();
  EXPECT_FALSE(openSized(25, 80, {}, "vt100").hasMouse());
}

// An outside program gets the terminal without mouse reports, and the suite takes them
// back with it.
TEST_F(TerminalOffScreen, MouseReportsStopForOutsidePrograms) {
  for (const char* terminalType : {"xterm-256color", "screen"}) {
    SCOPED_TRACE(terminalType);
    std::string error;
    Terminal::Options options;
    options.handleSignals = false;
    terminal_ = Terminal::openOn(inputRead_, outputFd_, terminalType, options, error);
    ASSERT_NE(terminal_, nullptr) << error;
    Screen screen;
    terminal_->present(screen);
    std::string opened = newOutput();
    EXPECT_NE(opened.find("1006"), std::string::npos) << printable(opened);
    terminal_->stepAside();
    std::string aside = newOutput();
    EXPECT_NE(aside.find("1000l"), std::string::npos) << printable(aside);
    terminal_->resume(screen);
    std::string back = newOutput();
    EXPECT_NE(back.find("1000h"), std::string::npos) << printable(back);
    EXPECT_NE(back.find("1006"), std::string::npos) << printable(back);
    terminal_.reset();
    newOutput();
  }
}

bool allAscii(const std::string& bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Boxes as + - |, arrows and other symbols as the nearest ASCII, when asked and when the
// locale is not UTF-8.
TEST_F(TerminalOffScreen, AsciiGlyphsWhenAskedOrWithoutAUtf8Locale) {
  Screen screen;
  screen.print("\xC9\xCD\xBB\xBA\xC4\xB3\xC5 \x18\x19\x10\x11 \x82t\x82 \xDB\xFA\x07");
  const std::string drawn = "+-+|-|+ ^v>< ete #..";
  Terminal::Options ascii;
  ascii.asciiGlyphs = true;
  Terminal& asked = openSized(25, 80, ascii);
  EXPECT_TRUE(asked.drawsAscii());
  asked.present(screen);
  std::string out = newOutput();
  EXPECT_TRUE(allAscii(out));
  EXPECT_NE(out.find(drawn), std::string::npos) << out;
  terminal_.reset();

  setenv("LC_ALL", "C", 1);
  Terminal& plain = openSized(25, 80);
  EXPECT_TRUE(plain.drawsAscii());
  plain.present(screen);
  out = newOutput();
  EXPECT_TRUE(allAscii(out));
  EXPECT_NE(out.find(drawn), std::string::npos) << out;
}

// The attributes curses set last before `text` ("\x1b[0;7m"), empty when none.
std::string attributesBefore(const std::string& out, const std::string& text) {
  size_t at = out.find(text);
  if (at == std::string::npos) return "(" + text + " not drawn)";
  size_t start = out.rfind("\x1b[", at);
  return start == std::string::npos ? std::string() : out.substr(start, at - start);
}

bool reversed(const std::string& attributes) {
  return attributes.find(";7m") != std::string::npos || attributes.find("[7m") != std::string::npos;
}

// Without colours every cell is normal or reverse video: reverse where the background is
// not the one most of the screen has, in whichever colours the pairs are.
TEST_F(TerminalOffScreen, WithoutColoursBarsAreReverseVideo) {
  setenv("NO_COLOR", "1", 1);
  struct Case {
    int textFg, textBg, barFg, barBg;
  };
  for (const Case& c : {Case{1, 7, 7, 1}, Case{7, 1, 1, 7}, Case{7, 0, 0, 7}, Case{14, 1, 15, 4}}) {
    Terminal& terminal = openSized(25, 80);
    Screen screen;
    screen.setAttribute(attributeOf(c.textFg, c.textBg));
    screen.clear();
    screen.print("TEXT");
    screen.locate(5, 1);
    screen.setAttribute(attributeOf(c.barFg, c.barBg));
    screen.print("BAR");
    terminal.present(screen);
    std::string out = newOutput();
    EXPECT_FALSE(std::regex_search(out, std::regex("\x1b\\[[34][0-7]m"))) << printable(out);
    EXPECT_TRUE(reversed(attributesBefore(out, "BAR")))
        << "the bar in reverse video: " << c.barFg << " on " << c.barBg;
    EXPECT_FALSE(reversed(attributesBefore(out, "TEXT"))) << c.textFg << " on " << c.textBg;
    terminal_.reset();
  }
}

// With 8 colours bright is bold; bright blue on blue would not show, and is white.
TEST_F(TerminalOffScreen, EightColoursShowBrightAsBold) {
  Terminal& terminal = openSized(25, 80, {}, "xterm");
  Screen screen;
  screen.setCell(1, 1, Cell{'Q', attributeOf(9, 1)});
  screen.setCell(1, 2, Cell{'Z', attributeOf(11, 1)});
  terminal.present(screen);
  std::string out = newOutput();
  EXPECT_NE(out.find("1m\x1b[37m\x1b[44mQ"), std::string::npos) << "bold white on blue";
  EXPECT_NE(out.find("\x1b[36m"), std::string::npos) << "bright cyan as cyan";
}

}  // namespace
}  // namespace kps
