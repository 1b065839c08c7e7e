#include "frame/browse_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame/screen_services.h"
#include "frame/window.h"
#include "platform/keys.h"
#include "service_fixture.h"

namespace kps {
namespace {

// A list as the callers build them: `before` blank lines, entries "E001" ... , `after`
// blank lines.
std::vector<std::string> paddedList(int before, int entries, int after) {
  std::vector<std::string> lines(static_cast<size_t>(before));
  for (int n = 1; n <= entries; ++n) {
    std::string number = std::to_string(n);
    lines.push_back("E" + std::string(3 - number.size(), '0') + number);
  }
  lines.insert(lines.end(), static_cast<size_t>(after), std::string());
  return lines;
}

class BrowseListTest : public test::ServiceTest {
 protected:
  // A window of 6 lines (highlight on line 3) at interior rows 7-12, columns 10-29.
  BrowseRequest request(const std::vector<std::string>& lines, int start = 1) {
    return BrowseRequest{
        .lines = &lines, .top = 7, .left = 10, .height = 6, .width = 20, .start = start};
  }
  BrowseResult browse(const std::string& keys, const BrowseRequest& r) {
    suite.keys(keys);
    return browseList(runtime, r);
  }
  std::string helpLine() const { return chars(25, 1, 80); }
};

TEST_F(BrowseListTest, KeysMoveTheListUnderTheFixedHighlight) {
  // Two blank lines, so that E001 reaches the highlight (line 3) at start 1; 30 entries
  // and three blank lines after.
  const std::vector<std::string> lines = paddedList(2, 30, 3);
  struct Case {
    const char* keys;
    int start;
    std::string chosen;
    int first;
  };
  const Case cases[] = {
      {"{Enter}", 1, "E001", 1},
      {"{Down}{Down}{Enter}", 1, "E003", 3},
      {"22{Enter}", 1, "E003", 3},
      {"{Down}{Up}8{Enter}", 1, "E001", 1},  // not above the first element
      {"{PgDn}{Enter}", 1, "E007", 7},
      {"3{PgUp}{Enter}", 1, "E001", 1},
      {"9{Enter}", 10, "E004", 4},
      {"{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{Enter}", 1, "E030", 30},  // stops, no wrap
      {"{Down}{Enter}", 30, "E030", 30},       // the last element is at the bottom already
      {"x{Left}{Home}{Enter}", 1, "E001", 1},  // other keys are ignored
      {"{Enter}", 0, "E001", 1},               // a start below 1 is 1
      {"{Enter}", 99, "E030", 30},
  };
  for (const Case& c : cases) {
    BrowseResult result = browse(c.keys, request(lines, c.start));
    EXPECT_EQ(result.chosen, c.chosen) << c.keys;
    EXPECT_EQ(result.first, c.first) << c.keys;
    EXPECT_EQ(result.highlighted, c.first + 2) << c.keys;
    EXPECT_TRUE(result.opened) << c.keys;
    EXPECT_EQ(suite.keyboard.scriptedKeysLeft(), 0u) << c.keys;
    closeWindow(runtime);
  }
}

TEST_F(BrowseListTest, TheHighlightRowIsHalfTheHeightAndAtLeastOne) {
  EXPECT_EQ(browseHighlightRow(20), 10);
  EXPECT_EQ(browseHighlightRow(6), 3);
  EXPECT_EQ(browseHighlightRow(3), 1);
  EXPECT_EQ(browseHighlightRow(1), 1);
  // A list of 20 lines with the caller's 9 blank lines shows its first entry highlighted.
  const std::vector<std::string> lines = paddedList(9, 85, 10);
  BrowseResult result = browse(
      "{Enter}", BrowseRequest{.lines = &lines, .top = 4, .left = 24, .height = 20, .width = 35});
  EXPECT_EQ(result.chosen, "E001");
  EXPECT_EQ(chars(13, 24, 4), "E001");
  EXPECT_EQ(screen().at(13, 24).attr, pairAttribute(context(), ColourPair::kTitle));
  EXPECT_EQ(screen().at(12, 24).attr, pairAttribute(context(), ColourPair::kNormal));
}

TEST_F(BrowseListTest, TheWindowTheLinesAndTheHelpLine) {
  fillScreenWithPattern();
  const auto before = snapshot();
  const std::vector<std::string> lines = {"", "", "FIRST LINE IS LONGER THAN THE WINDOW", "B"};
  EXPECT_THROW(browse("", request(lines)), KeysExhausted);
  EXPECT_EQ(chars(6, 9, 22), "\xC9" + std::string(20, '\xCD') + "\xBB");
  EXPECT_EQ(chars(9, 9, 22),
            "\xBA"
            "FIRST LINE IS LONGER"
            "\xBA");
  EXPECT_EQ(chars(10, 10, 20), "B" + std::string(19, ' '));
  EXPECT_EQ(chars(7, 10, 20), std::string(20, ' '));
  const std::string help =
      "Browse  \xB3 ESC-end search \xB3 \x11\xD9-Paste \xB3 PgDn \xB3 PgUp \xB3 "
      "\x18\x19 scroll \xB3 ?-search \xB3";
  EXPECT_EQ(browseHelpLine("-Paste "), help);
  EXPECT_EQ(helpLine(), help + std::string(80 - help.size(), ' '));  // nothing of old text
  EXPECT_EQ(screen().at(25, 1).attr, brightAttribute(context()));

  // Esc leaves without a choice: the window goes and the help line is blanked.
  runtime.windows().setLevel(0);
  for (const char* keys : {"{Down}{Esc}", "{F1}"}) {
    for (int r = 1; r <= Screen::kRows; ++r)
      for (int c = 1; c <= Screen::kColumns; ++c)
        screen().setCell(r, c, before[static_cast<size_t>((r - 1) * 80 + c - 1)]);
    BrowseResult result = browse(keys, request(lines));
    EXPECT_EQ(result.chosen, "") << keys;
    EXPECT_FALSE(result.opened) << keys;
    EXPECT_EQ(runtime.windows().level(), 0) << keys;
    EXPECT_EQ(helpLine(), std::string(80, ' ')) << keys;
    const auto after = snapshot();
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 24 * 80, after.begin())) << keys;
  }
}

TEST_F(BrowseListTest, AnOpenedListRedrawsOnlyItsLines) {
  const std::vector<std::string> lines = paddedList(2, 10, 3);
  BrowseResult first = browse("{Down}{Enter}", request(lines));
  ASSERT_EQ(first.chosen, "E002");
  // Something drawn over the list, then the list shown again where it was.
  screen().locate(8, 12);
  screen().print("XX");
  BrowseRequest again = request(lines, first.first);
  again.opened = true;
  BrowseResult second = browse("{Enter}", again);
  EXPECT_EQ(second.chosen, "E002");
  EXPECT_EQ(runtime.windows().level(), 1);  // no second window
  EXPECT_EQ(chars(8, 10, 4), "E001");
}

TEST_F(BrowseListTest, SearchOnTheDotLine) {
  const std::vector<std::string> lines = {"",     "", "apple", "BANANA", "cherry", "BANANA SPLIT",
                                          "date", "", "",      ""};
  struct Case {
    const char* keys;
    std::string chosen;
  };
  const Case cases[] = {
      {"?ban{Enter}{Enter}", "BANANA"},              // typed in lower case, found in upper case
      {"?BAN{Enter}{Down}{Enter}", "BANANA SPLIT"},  // Down looks for the next match
      {"?BAN{Enter}{Down}{Up}{Enter}", "BANANA"},    // Up for the one before
      {"?CH{Esc}{Enter}", "cherry"},                 // Esc ends the typing as well
      {"?CHX{Bksp}{Enter}{Enter}", "cherry"},        // backspace erases
      {"?da.ignored{Enter}{Enter}", "date"},         // the text ends at its first "."
      {"?zzz{Enter}{Enter}", "date"},                // no match: the list stops at its end
      {"?BAN{Enter}{Esc}{Up}{Enter}", "apple"},      // Esc: plain browsing again
      {"?BAN{Enter}x{PgDn}{Enter}", "BANANA"},       // other keys do nothing
  };
  for (const Case& c : cases) {
    BrowseResult result = browse(c.keys, request(lines));
    EXPECT_EQ(result.chosen, c.chosen) << c.keys;
    EXPECT_EQ(suite.keyboard.scriptedKeysLeft(), 0u) << c.keys;
    EXPECT_EQ(runtime.windows().level(), 1) << c.keys;  // the search box is gone
    closeWindow(runtime);
  }
}

TEST_F(BrowseListTest, TheSearchBoxAndItsHelpLine) {
  const std::vector<std::string> lines = {"", "", "apple", "BANANA", "", "", ""};
  EXPECT_THROW(browse("?ba", request(lines)), KeysExhausted);
  // The box's frame is on the row above the highlight (row 9); its dots in reverse.
  EXPECT_EQ(chars(8, 9, 1), "\xC9");
  EXPECT_EQ(chars(9, 10, 20), "ba" + std::string(18, '.'));
  EXPECT_EQ(screen().at(9, 12).attr, attributeOf(7, 1));
  runtime.windows().setLevel(0);

  EXPECT_THROW(browse("?ba{Enter}", request(lines)), KeysExhausted);
  EXPECT_EQ(chars(9, 10, 6), "BANANA");
  EXPECT_EQ(helpLine().substr(0, 22), "     Search active    ");
  EXPECT_EQ(screen().at(25, 1).attr, attributeOf(1 + 16, 7));
  EXPECT_EQ(helpLine().substr(22, 50), searchHelpRest());
  EXPECT_EQ(helpLine().substr(72), std::string(8, ' '));
  EXPECT_EQ(searchHelpRest(),
            "\xB3   Scroll  \x18\x19   \xB3   [Esc] exit   \xB3   \x11\xD9 Paste   \xB3");
  EXPECT_EQ(screen().at(25, 23).attr, pairAttribute(context(), ColourPair::kNormal));
}

TEST_F(BrowseListTest, TheTotalsEditorStyle) {
  const BrowseStyle style{
      .pasteLabel = "-paste ", .searchEntry = BrowseSearchEntry::kFieldBox, .foldCase = false};
  const std::vector<std::string> lines = paddedList(9, 30, 10);
  std::vector<std::string> mixed = lines;
  mixed[14] = "015 Tax";
  mixed[20] = "021 TAX";
  BrowseRequest r{.lines = &mixed, .top = 4, .left = 24, .height = 20, .width = 35, .style = style};
  EXPECT_THROW(browse("", r), KeysExhausted);
  EXPECT_NE(helpLine().find("\x11\xD9-paste \xB3"), std::string::npos);
  runtime.windows().setLevel(0);

  // The field-input service types capitals, and the lines are compared as they stand.
  EXPECT_EQ(browse("?tax{Enter}{Enter}", r).chosen, "021 TAX");
  closeWindow(runtime);
  // The exit key in the box gives up the search: plain browsing, where it leaves.
  BrowseResult given = browse("?ta{F1}{Down}{Enter}", r);
  EXPECT_EQ(given.chosen, "E002");
  closeWindow(runtime);
  // The box: titled "Search" at row 11, column 38, the field at row 13, column 25.
  EXPECT_THROW(browse("?ta", r), KeysExhausted);
  EXPECT_EQ(chars(11, 38, 6), "Search");
  EXPECT_EQ(chars(13, 25, 2), "TA");
  EXPECT_EQ(chars(16, 23, 1), "\xC8");
}

TEST(BrowseMatch, FindsInEitherDirectionWithinTheReachableElements) {
  const std::vector<std::string> lines = {"", "ab", "AB", "x", "ab", ""};
  EXPECT_EQ(findBrowseMatch(lines, "AB", true, 2, true, 2, 5), 2);
  EXPECT_EQ(findBrowseMatch(lines, "ab", false, 3, true, 2, 5), 5);
  EXPECT_EQ(findBrowseMatch(lines, "AB", false, 4, false, 2, 5), 3);
  EXPECT_EQ(findBrowseMatch(lines, "AB", true, 6, true, 2, 5), 0);
  EXPECT_EQ(findBrowseMatch(lines, "AB", true, 1, false, 2, 5), 0);
}

}  // namespace
}  // namespace kps
