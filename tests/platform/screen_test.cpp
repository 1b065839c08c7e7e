/*
 * Checks word wrapping and the 25-row text screen: cursor defaults, scrolling, and printing across
 * the right edge. The scrolling tests compare the screen with something simpler that must agree,
 * either a deque of row texts or a second screen moved one line at a time. Rows and columns count
 * from 1, while the model and substr count from 0.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace kps {
namespace {

// The limit is inclusive: "one two" has 7 characters and stays whole at width 7 but breaks at 6.
// The tail of a cut word shares its line with what follows, so at width 4 "ij k" fills the last
// line.
TEST(WrapWords, BreaksAtSpacesAndCutsOnlyAWordLongerThanALine) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* text;
    size_t width;
    Lines lines;
  } cases[] = {
      {"Set \"drive A = DIR\" to another one.", 20, {"Set \"drive A = DIR\"", "to another one."}},
      {"one two", 7, {"one two"}},
      {"one two", 6, {"one", "two"}},
      {"  spaced   out  ", 80, {"spaced out"}},
      {"", 10, {}},
      {"abcdefghij k", 4, {"abcd", "efgh", "ij k"}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrapWords(c.text, c.width), c.lines) << c.text;
}

TEST(ScreenCursor, ResetGivesTheUsualVisibleUnderline) {
  Screen screen;
  screen.setCursorVisible(false);
  screen.setCursorShape(0, 13);
  screen.resetCursor();
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_EQ(screen.cursorStartLine(), 6);
  EXPECT_EQ(screen.cursorEndLine(), 7);
}

// Printing past the bottom row scrolls: the screen shows the last rows printed, the new
// bottom row blank in the current attribute, whatever row the stored ring starts at.
TEST(ScreenScrolling, ShowsTheLastRowsPrintedInTheirAttributes) {
  Screen screen;
  std::deque<std::string> model(Screen::kRows, std::string(Screen::kColumns, ' '));
  for (int line = 1; line <= 60; ++line) {
    std::string text = "line " + std::to_string(line);
    // The line number doubles as the attribute, so a cell's attribute later tells which line put
    // it there.
    screen.setAttribute(static_cast<uint8_t>(line));
    screen.printLine(text);
    int row = std::min(line, Screen::kRows);
    model[static_cast<size_t>(row - 1)] = text + std::string(Screen::kColumns - text.size(), ' ');
    if (line >= Screen::kRows) {
      model.pop_front();
      model.push_back(std::string(Screen::kColumns, ' '));
    }
    for (int r = 1; r <= Screen::kRows; ++r)
      ASSERT_EQ(screen.rowBytes(r), model[static_cast<size_t>(r - 1)])
          << "line " << line << " row " << r;
  }
  EXPECT_EQ(screen.at(24, 1).attr, 60);  // "line 60"
  EXPECT_EQ(screen.at(25, 1).attr, 60);  // the blank row scrolled in
  EXPECT_EQ(screen.at(23, 1).attr, 59);
  EXPECT_EQ(screen.cursorRow(), Screen::kRows);
}

TEST(ScreenScrolling, ManyNewLinesAtOnceLeaveWhatOneAtATimeLeaves) {
  // Counts around 25, and 60 well past it, cover jumps that scroll away the whole screen; 0 must
  // move nothing, not even the column.
  for (int startRow : {1, 20, 25})
    for (uint64_t count : {0, 1, 3, 24, 25, 26, 60}) {
      Screen one;
      Screen many;
      for (Screen* screen : {&one, &many})
        for (int r = 1; r <= Screen::kRows; ++r) {
          screen->locate(r, 1);
          screen->setAttribute(static_cast<uint8_t>(r));
          screen->print("row " + std::to_string(r));
        }
      for (Screen* screen : {&one, &many}) {
        screen->locate(startRow, 5);
        // 0x1e is 30, which no seeded row uses (they have 1 to 25), so rows scrolled in can be
        // told from old ones.
        screen->setAttribute(0x1e);
      }
      for (uint64_t i = 0; i < count; ++i) one.newLine();
      many.newLines(count);
      EXPECT_EQ(many.cursorRow(), one.cursorRow()) << startRow << " " << count;
      EXPECT_EQ(many.cursorColumn(), one.cursorColumn()) << startRow << " " << count;
      for (int r = 1; r <= Screen::kRows; ++r)
        for (int c = 1; c <= Screen::kColumns; ++c)
          ASSERT_EQ(many.at(r, c), one.at(r, c)) << startRow << " " << count << " " << r;
    }
}

TEST(ScreenScrolling, ALongPrintWrapsAndClearStartsAtTheTopAgain) {
  Screen screen;
  // Columns 75 to 80 leave room for 6 characters; substr(74) below starts at column 75.
  screen.locate(25, 75);
  screen.print("abcdefghij");  // 6 characters fit, the rest wraps onto a scrolled row
  EXPECT_EQ(screen.rowBytes(24).substr(74), "abcdef");
  EXPECT_EQ(screen.rowBytes(25).substr(0, 5), "ghij ");
  // The screen has scrolled by now, so this shows that row 1 is the top again after a clear.
  screen.clear();
  screen.print("top");
  EXPECT_EQ(screen.rowBytes(1).substr(0, 4), "top ");
  EXPECT_EQ(screen.rowBytes(25), std::string(Screen::kColumns, ' '));
}

}  // namespace
}  // namespace kps
