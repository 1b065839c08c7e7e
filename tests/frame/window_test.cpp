/*
 * Exercises the stack of framed windows and the screen notices built on it, cell by cell, on a
 * headless 25 by 80 screen. SetUp gives each colour pair its own attribute value, so a cell's
 * attribute tells which pair drew it. Opening a window saves what lies under it and the cursor,
 * and closing gives both back, so many tests compare snapshots taken before and after. Window rows
 * count from 1 inside the frame, while the checks use screen rows and columns.
 */
#include "frame/window.h"

#include <gtest/gtest.h>

#include "frame/screen_services.h"
#include "platform/keys.h"
#include "service_fixture.h"

namespace kps {
namespace {

// The double-line box characters of code page 437.
constexpr uint8_t kTopLeft = 0xC9;
constexpr uint8_t kHorizontal = 0xCD;
constexpr uint8_t kTopRight = 0xBB;
constexpr uint8_t kVertical = 0xBA;
constexpr uint8_t kBottomLeft = 0xC8;
constexpr uint8_t kBottomRight = 0xBC;

class WindowTest : public test::ServiceTest {
 protected:
  // Colour pairs that can all be told apart.
  void SetUp() override {
    // An attribute is foreground + 16 * background: 1 + 16 * 7 = 113. The constants below repeat
    // these sums, so a colour changed here must be changed there too.
    context().NormalFg = 1;
    context().NormalBg = 7;  // 113
    context().TitleFg = 7;
    context().TitleBg = 1;  // 23
    context().WindowFg = 14;
    context().WindowBg = 2;  // 46
    context().WindowFrameFg = 4;
    context().WindowFrameBg = 3;  // 52
  }
  static constexpr uint8_t kNormal = 113;
  static constexpr uint8_t kTitle = 23;
  static constexpr uint8_t kWindow = 46;
  static constexpr uint8_t kFrame = 52;

  void request(int operation, WindowServiceVersion version = WindowServiceVersion::kBasic) {
    windowService(runtime, WindowRequest{.operation = operation}, version);
  }
  // The interior is rows 12 to 17 and columns 10 to 70. The frame lies one cell outside it, at
  // rows 11 and 18 and columns 9 and 71, which is the rectangle inFramedRectangle() tests.
  void openStandard(WindowServiceVersion version = WindowServiceVersion::kBasic) {
    openWindow(runtime, 12, 10, 17, 70, version);
  }
  static bool inFramedRectangle(int r, int c) { return r >= 11 && r <= 18 && c >= 9 && c <= 71; }
};

TEST_F(WindowTest, OpeningFramesExactlyTheRectangleAroundTheInteriorAndClosingRestoresIt) {
  fillScreenWithPattern();
  auto before = snapshot();
  openStandard();
  EXPECT_EQ(runtime.windows().level(), 1);
  for (int r = 1; r <= Screen::kRows; ++r)
    for (int c = 1; c <= Screen::kColumns; ++c) {
      // The snapshot runs row by row, 80 cells each, from 0: cell (11, 9) is entry 10 * 80 + 8 =
      // 808.
      bool changed = !(screen().at(r, c) == before[static_cast<size_t>((r - 1) * 80 + c - 1)]);
      // Checked both ways: each cell of the rectangle must change and no cell outside it may.
      EXPECT_EQ(changed, inFramedRectangle(r, c)) << r << "," << c;
    }
  EXPECT_EQ(screen().at(11, 9), (Cell{kTopLeft, kFrame}));
  EXPECT_EQ(screen().at(11, 40), (Cell{kHorizontal, kFrame}));
  EXPECT_EQ(screen().at(11, 71), (Cell{kTopRight, kFrame}));
  EXPECT_EQ(screen().at(14, 9), (Cell{kVertical, kFrame}));
  EXPECT_EQ(screen().at(14, 71), (Cell{kVertical, kFrame}));
  EXPECT_EQ(screen().at(18, 9), (Cell{kBottomLeft, kFrame}));
  EXPECT_EQ(screen().at(18, 70), (Cell{kHorizontal, kFrame}));
  EXPECT_EQ(screen().at(18, 71), (Cell{kBottomRight, kFrame}));
  EXPECT_EQ(screen().at(12, 10), (Cell{' ', kWindow}));
  EXPECT_EQ(screen().at(17, 70), (Cell{' ', kWindow}));

  request(kWindowClose);
  EXPECT_EQ(runtime.windows().level(), 0);
  EXPECT_EQ(snapshot(), before);
}

// One choice of the window frame pair, with the attributes the frame and the interior should then
// have.
struct FrameColours {
  float frameFg, frameBg;
  uint8_t frame, text;
};

// What happens inside a window (a line input hiding the cursor or making it a block) is
// over when the window closes.
TEST_F(WindowTest, ClosingGivesBackTheCursorAsItWasAtTheOpen) {
  Screen& screen = runtime.screen();
  screen.setCursorShape(6, 7);
  openStandard();
  screen.setCursorVisible(false);
  screen.setCursorShape(0, 13);
  openStandard();  // a window over a window: its close gives back the hidden block
  // Makes the current cursor differ from the saved one, so the close below has to restore it and
  // cannot pass by leaving it alone.
  screen.resetCursor();
  request(kWindowClose);
  // The inner window was opened over a hidden block, so that comes back first. The usual cursor
  // was saved by the outer one and returns only with the second close.
  EXPECT_FALSE(screen.cursorVisible());
  EXPECT_EQ(screen.cursorStartLine(), 0);
  request(kWindowClose);
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_EQ(screen.cursorStartLine(), 6);
  EXPECT_EQ(screen.cursorEndLine(), 7);
}

TEST_F(WindowTest, TheFrameAndInteriorColoursFollowTheWindowPairs) {
  const FrameColours cases[] = {
      {4, 3, kFrame, kWindow},  // pair 4 in use: frame pair 4, interior pair 3
      {0, 0, kTitle, kNormal},  // not in use: frame pair 2, interior pair 1
      {-1, 0, 0, kNormal},      // a negative frame foreground: invisible frame
      {-1, 7, 0, kWindow},      // ... also when pair 4 is in use
  };
  // The corners (11, 9) and (18, 71) stand for the frame, (13, 20) for the interior. A foreground
  // of -1 alone does not put pair 4 in use: with background 0 the interior stays in pair 1, with 7
  // it takes pair 3.
  for (const FrameColours& colours : cases) {
    context().WindowFrameFg = colours.frameFg;
    context().WindowFrameBg = colours.frameBg;
    openStandard();
    EXPECT_EQ(screen().at(11, 9).attr, colours.frame) << colours.frameFg;
    EXPECT_EQ(screen().at(18, 71).attr, colours.frame) << colours.frameFg;
    EXPECT_EQ(screen().at(13, 20).attr, colours.text) << colours.frameFg;
    request(kWindowClose);
  }
}

TEST_F(WindowTest, ABlinkingForegroundSetsTheTopBit) {
  // Foregrounds from 16 up blink: 17 is colour 1 plus blink, so the attribute is 128 + 1 + 16 * 1
  // = 145.
  context().TitleFg = 17;
  context().TitleBg = 1;
  EXPECT_EQ(pairAttribute(context(), ColourPair::kTitle), 145);
  // Zero in both takes pair 4 out of use, so the frame falls back on the title pair and shows the
  // blink.
  context().WindowFrameFg = 0;
  context().WindowFrameBg = 0;
  openStandard();
  EXPECT_EQ(screen().at(11, 9).attr, 145);
}

TEST_F(WindowTest, HighlightAndUnhighlightChangeOnlyTheAttributesOfOneInteriorRow) {
  openStandard();
  context().MenuLines[1] = "First";
  context().MenuLines[2] = "Second";
  request(kWindowWriteLines);
  auto written = snapshot();

  highlightWindowRow(runtime, 2);
  // Window row 2 is screen row 12 + 2 - 1 = 13. The bar runs over the whole interior width and
  // stops short of the frame at columns 9 and 71.
  for (int c = 10; c <= 70; ++c) EXPECT_EQ(screen().at(13, c).attr, kTitle) << c;
  EXPECT_EQ(screen().at(13, 9).attr, kFrame);
  EXPECT_EQ(screen().at(13, 71).attr, kFrame);
  EXPECT_EQ(screen().at(12, 10).attr, kWindow);
  EXPECT_EQ(chars(13, 10, 7), "Second ");

  unhighlightWindowRow(runtime, 2);
  // Back in the normal colours, not the window's own.
  for (int c = 10; c <= 70; ++c) EXPECT_EQ(screen().at(13, c).attr, kNormal) << c;
  // Neither call may have touched a character, in the row itself or in its neighbours.
  for (int c = 1; c <= 80; ++c)
    for (int r : {12, 13, 14}) EXPECT_EQ(screen().at(r, c).ch, written[(r - 1) * 80 + c - 1].ch);
}

TEST_F(WindowTest, ClearAfterOpenUsesTheNormalColours) {
  openStandard();
  request(kWindowClear);
  // Opening paints the interior in the window's colours, clearing does not keep them: only the
  // frame still shows its own pair.
  EXPECT_EQ(screen().at(12, 10), (Cell{' ', kNormal}));
  EXPECT_EQ(screen().at(11, 9).attr, kFrame);
}

TEST_F(WindowTest, WriteLinesFillsEachInteriorRowFromTheMenuLines) {
  openWindow(runtime, 5, 5, 8, 9);  // 4 rows of 5 columns
  // Marks each interior cell, so that one the service does not write can be told from one it
  // blanks.
  for (int k = 1; k <= 4; ++k)
    for (int c = 5; c <= 9; ++c) screen().setChar(4 + k, c, '#');
  context().MenuLines[1] = "ab";
  context().MenuLines[2] = "longer line";
  context().MenuLines[3] = "";
  context().MenuLines[4] = "xyz";
  // A fifth entry for a window of four rows; it would show on the bottom frame checked below.
  context().MenuLines[5] = "never";
  request(kWindowWriteLines);
  // Seven characters from column 4 take in the frame on both sides. The literal is split after
  // \xBA because a hex escape runs on over a and b, which are hex digits too.
  EXPECT_EQ(chars(5, 4, 7),
            "\xBA"
            "ab   \xBA");
  // The entry is cut to the five columns of the interior, and the right frame stays whole.
  EXPECT_EQ(chars(6, 4, 7),
            "\xBA"
            "longe\xBA");
  EXPECT_EQ(chars(7, 4, 7), "\xBA    #\xBA");  // an empty entry keeps the last cell
  EXPECT_EQ(chars(8, 4, 7),
            "\xBA"
            "xyz  \xBA");
  EXPECT_EQ(chars(9, 4, 7), "\xC8\xCD\xCD\xCD\xCD\xCD\xBC");
  EXPECT_EQ(screen().at(5, 5).attr, kWindow);  // characters only
}

TEST_F(WindowTest, ScrollingMovesCharactersAndWritesTheFreedRow) {
  openWindow(runtime, 5, 5, 7, 8);  // 3 rows of 4 columns
  context().MenuLines[1] = "one";
  context().MenuLines[2] = "two";
  context().MenuLines[3] = "thre";
  request(kWindowWriteLines);
  // Window row 1 is screen row 5. The bar is put there to show that scrolling leaves attributes
  // alone.
  highlightWindowRow(runtime, 1);

  windowService(runtime, WindowRequest{.operation = kWindowScrollUp, .line = "four"});
  EXPECT_EQ(chars(5, 5, 4), "two ");
  EXPECT_EQ(chars(6, 5, 4), "thre");
  EXPECT_EQ(chars(7, 5, 4), "four");
  EXPECT_EQ(screen().at(5, 5).attr, kTitle);  // the bar stays where it was

  windowService(runtime, WindowRequest{.operation = kWindowScrollDown, .line = "zero"});
  // The top row is freed and filled with the new text, while "four" is pushed out at the bottom.
  EXPECT_EQ(chars(5, 5, 4), "zero");
  EXPECT_EQ(chars(6, 5, 4), "two ");
  EXPECT_EQ(chars(7, 5, 4), "thre");

  windowService(runtime, WindowRequest{.operation = kWindowScrollUp});
  // The bottom row still held "thre" after the move, and an empty line blanks all but its last
  // cell, so the e remains.
  EXPECT_EQ(chars(7, 5, 4), "   e");  // an empty line keeps the last cell
  windowService(runtime, WindowRequest{.operation = kWindowScrollDown});
  // The same rule as above, but the freed row held "two ", whose last cell is already a blank.
  EXPECT_EQ(chars(5, 5, 4), "    ");
  EXPECT_EQ(chars(6, 5, 4), "two ");
  EXPECT_EQ(chars(7, 5, 4), "thre");
}

TEST_F(WindowTest, NineWindowsStackAndATenthIsIgnored) {
  fillScreenWithPattern();
  std::vector<std::vector<Cell>> under;
  for (int i = 1; i <= 9; ++i) {
    under.push_back(snapshot());
    // Each window lies one row lower and three columns further right than the one before, so they
    // overlap and each saves parts of those below it.
    openWindow(runtime, 2 + i, 2 + 3 * i, 6 + i, 20 + 3 * i);
    EXPECT_EQ(runtime.windows().level(), i);
  }
  auto nine = snapshot();
  openWindow(runtime, 1, 1, 23, 78);
  EXPECT_EQ(runtime.windows().level(), 9);
  // The tenth open must not be counted either, or the first close would not belong to window 9.
  EXPECT_EQ(snapshot(), nine);

  for (int i = 9; i >= 1; --i) {
    // Closing goes from the top down, and each close must bring back the screen as it was just
    // before that window opened.
    request(kWindowClose);
    EXPECT_EQ(runtime.windows().level(), i - 1);
    EXPECT_EQ(snapshot(), under[static_cast<size_t>(i - 1)]) << "closing window " << i;
  }
}

TEST_F(WindowTest, WithNoWindowOpenEveryOperationButOpenDoesNothing) {
  fillScreenWithPattern();
  auto before = snapshot();
  for (int operation = 2; operation <= 11; ++operation) {
    // Row and text are filled in and the titled version is asked for, so an operation that did act
    // would have something to show.
    windowService(runtime, WindowRequest{.operation = operation, .row = 1, .line = "text"},
                  WindowServiceVersion::kTitled);
    EXPECT_EQ(snapshot(), before) << operation;
    EXPECT_EQ(runtime.windows().level(), 0);
  }
}

TEST_F(WindowTest, UnknownOperationsDoNothing) {
  openStandard();
  auto before = snapshot();
  // The values next to the valid range of 1 to 11, and some further off.
  for (int operation : {0, -1, 12, 99}) {
    windowService(runtime, WindowRequest{.operation = operation, .row = 1},
                  WindowServiceVersion::kTitled);
    EXPECT_EQ(snapshot(), before) << operation;
    EXPECT_EQ(runtime.windows().level(), 1);
  }
}

TEST_F(WindowTest, FrameRedrawsExistOnlyInTheTitledVersion) {
  // The normal foreground 1 made bright is 1 + 8 = 9, on background 7.
  const uint8_t bright = attributeOf(9, 7);
  struct Case {
    int operation;
    uint8_t titled;
  };
  for (Case redraw : {Case{kWindowBrightFrame, bright}, Case{kWindowNormalFrame, kNormal},
                      Case{kWindowOwnFrame, kTitle}}) {
    openStandard();
    // The basic version must leave the frame in the colours of the open; only then is the same
    // operation tried in the titled one.
    request(redraw.operation, WindowServiceVersion::kBasic);
    EXPECT_EQ(screen().at(11, 9).attr, kFrame) << redraw.operation;
    // The own-frame case ends in the title colours, although the window was opened with the frame
    // pair in use.
    request(redraw.operation, WindowServiceVersion::kTitled);
    EXPECT_EQ(screen().at(11, 9), (Cell{kTopLeft, redraw.titled})) << redraw.operation;
    EXPECT_EQ(screen().at(18, 71), (Cell{kBottomRight, redraw.titled})) << redraw.operation;
    EXPECT_EQ(screen().at(12, 10).attr, kWindow) << redraw.operation;
    request(kWindowClose);
  }
}

TEST_F(WindowTest, TheTitledVersionCentresTitlesOnTheFrameRows) {
  // Set to something other than normal, so the later check shows that opening leaves the normal
  // colours behind.
  screen().setAttribute(kTitle);
  openWindow(runtime, 12, 10, 17, 70, WindowServiceVersion::kTitled, "ABC", "Bottom");
  // left + round((right - left - length) / 2): 10 + round(28.5) = 39; 10 + 27 = 37.
  EXPECT_EQ(chars(11, 38, 5),
            "\xCD"
            "ABC\xCD");
  // A half is rounded up: 28.5 becomes 29. Rounding to the even number would put the title one
  // column to the left.
  EXPECT_EQ(screen().at(11, 39).attr, kTitle);
  EXPECT_EQ(chars(18, 36, 8),
            "\xCD"
            "Bottom\xCD");
  EXPECT_EQ(screen().attribute(), kNormal);
  request(kWindowClose);

  openWindow(runtime, 12, 10, 17, 70, WindowServiceVersion::kBasic, "ABC", "Bottom");
  // The basic version takes the titles without drawing them: the frame rows are unbroken where
  // they stood above.
  EXPECT_EQ(chars(11, 38, 5), std::string(5, '\xCD'));
  EXPECT_EQ(chars(18, 36, 8), std::string(8, '\xCD'));
}

TEST_F(WindowTest, AWindowReachingOffTheScreenWritesOnlyScreenCells) {
  fillScreenWithPattern();
  auto before = snapshot();
  // Rows 26 to 31 and columns 81 to 96 do not exist. The visible part is drawn up to the last cell
  // (25, 80), and the close must give back just that part.
  openWindow(runtime, 20, 70, 30, 95);
  EXPECT_EQ(screen().at(19, 69), (Cell{kTopLeft, kFrame}));
  EXPECT_EQ(screen().at(25, 80), (Cell{' ', kWindow}));
  request(kWindowClose);
  EXPECT_EQ(snapshot(), before);
  openWindow(runtime, 10, 10, 5, 5);  // upside down: nothing sensible to draw
  request(kWindowClose);
  EXPECT_EQ(snapshot(), before);
}

// The shared screen conventions built on the same cells.
using ScreenServicesTest = WindowTest;

TEST_F(ScreenServicesTest, TheTitleLineIsCentredInTheTitleColours) {
  struct Case {
    std::string title;
    size_t padding;
  };
  // The padding is (79 - length) / 2 rounded down, the same on both sides: 24 gives 27 and a total
  // of 78, 25 gives 27 and 79. An empty title still paints 78 blanks.
  for (const Case& c : {Case{std::string(24, 'T'), 27}, Case{std::string(25, 'T'), 27},
                        Case{"", 39}, Case{std::string(79, 'T'), 0}}) {
    screen().clear();
    printTitleLine(runtime, c.title);
    std::string expected = std::string(c.padding, ' ') + c.title + std::string(c.padding, ' ');
    EXPECT_EQ(screen().rowBytes(1).substr(0, expected.size()), expected) << c.title.size();
    // The last cell of the right-hand padding, to show that the blanks are in the title colours as
    // well.
    EXPECT_EQ(screen().at(1, static_cast<int>(expected.size())).attr, kTitle);
    EXPECT_EQ(screen().attribute(), kNormal);
  }
  // A title wider than the screen is cut at column 80 and must not run on into row 2.
  printTitleLine(runtime, std::string(90, 'L'));
  EXPECT_EQ(screen().rowBytes(1), std::string(80, 'L'));
  EXPECT_EQ(screen().rowBytes(2), std::string(80, ' '));
}

TEST_F(ScreenServicesTest, TheWaitNoticeBlinksBrightAtTheBottomLeft) {
  showWaitNotice(runtime);
  EXPECT_EQ(chars(25, 1, 10), " \x11-WAIT-\x10 ");
  // Foreground 1 with 8 added for bright and 16 for blink is 25, which the next check spells out
  // as an attribute of 249.
  EXPECT_EQ(screen().at(25, 2).attr, attributeOf(1 + 24, 7));
  EXPECT_EQ(screen().at(25, 2).attr, 128 + 9 + 112);
  EXPECT_EQ(screen().attribute(), kNormal);
}

TEST_F(ScreenServicesTest, LeavingForTheMainMenuShowsBarsAndTheNoticeThenHandsOver) {
  std::string next;
  // The hand-over arrives as an exception. Without one the name stays empty and the check after it
  // fails.
  try {
    leaveToMainMenu(runtime);
  } catch (const HandOverSignal& signal) {
    next = signal.name;
  }
  EXPECT_EQ(next, "KP0000");
  EXPECT_EQ(chars(25, 1, 10), "\xB3\x11-WAIT-\x10\xB3");
  // The bars at both ends are bright but steady, foreground 9; only the notice between them
  // blinks, with 25.
  EXPECT_EQ(screen().at(25, 1).attr, attributeOf(9, 7));
  EXPECT_EQ(screen().at(25, 10).attr, attributeOf(9, 7));
  EXPECT_EQ(screen().at(25, 5).attr, attributeOf(25, 7));
  EXPECT_EQ(screen().attribute(), kNormal);
}

TEST_F(ScreenServicesTest, TheEntryErrorBoxPlaysItsTuneAndWaitsForEsc) {
  fillScreenWithPattern();
  auto before = snapshot();
  // None of these keys is Esc, so the box takes them all and then runs out of keys while it is
  // still open.
  suite.keys("x{Enter}{F1}");
  EXPECT_THROW(showEntryError(runtime, "", "99"), KeysExhausted);
  // Still waiting for Esc: the box as the operator sees it.
  EXPECT_EQ(chars(13, 28, 24), "Data entry error [ 99 ] ");  // column round(56 / 2)
  // An empty message is replaced by this standard text.
  EXPECT_EQ(chars(14, 32, 17), "Invalid selection");         // column round(31.5)
  EXPECT_EQ(screen().at(14, 32).attr, attributeOf(9, 7));
  EXPECT_EQ(chars(15, 30, 21), "Press [Esc] to return");
  EXPECT_EQ(screen().at(15, 30).attr, kNormal);
  EXPECT_EQ(screen().at(11, 9), (Cell{kTopLeft, kFrame}));

  std::vector<double> hertz;
  // Read before the box is shown a second time, which would play the tune again.
  for (const Tone& tone : suite.speaker.log()) {
    EXPECT_EQ(tone.ticks, 1);
    EXPECT_FALSE(tone.beep);
    hertz.push_back(tone.hertz);
  }
  EXPECT_EQ(hertz, (std::vector<double>{500, 700, 900, 700, 900, 700, 900}));

  // Esc closes the box and gives the screen back.
  closeWindow(runtime);
  ASSERT_EQ(snapshot(), before);
  suite.keys("{Enter}{Esc}z");
  showEntryError(runtime, "Invalid entry...", "ABC");
  // Enter is passed over and Esc ends the wait, so the z must still be there for whoever reads
  // next.
  EXPECT_EQ(suite.keyboard.scriptedKeysLeft(), 1u);
  EXPECT_EQ(runtime.windows().level(), 0);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(screen().attribute(), kNormal);
}

}  // namespace
}  // namespace kps
