#include "platform/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kps {
namespace {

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

}  // namespace
}  // namespace kps
