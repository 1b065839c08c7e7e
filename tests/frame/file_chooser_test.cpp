#include "frame/file_chooser.h"

#include <gtest/gtest.h>

#include "frame/screen_services.h"
#include "platform/keys.h"
#include "service_fixture.h"

namespace kps {
namespace {

// NAME01.PRE ... NAMEnn.PRE, in the order given.
std::vector<std::string> names(int count) {
  std::vector<std::string> list;
  for (int i = 1; i <= count; ++i)
    list.push_back("NAME" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".PRE");
  return list;
}

class FileChooserTest : public test::ServiceTest {
 protected:
  ChooserResult choose(const std::vector<std::string>& list, const char* keys, int placement = 0) {
    suite.keys(keys);
    ChooserResult result = chooseFile(runtime, list, placement);
    EXPECT_EQ(suite.keyboard.scriptedKeysLeft(), 0u) << keys;
    return result;
  }
  // The screen as the chooser shows it while it waits for a key after `keys`.
  void showAfter(const std::vector<std::string>& list, const char* keys, int placement = 0) {
    suite.keys(keys);
    EXPECT_THROW(chooseFile(runtime, list, placement), KeysExhausted);
  }
  bool highlighted(int row, int column) const {
    return suite.screen.at(row, column).attr == pairAttribute(suite.context, ColourPair::kTitle);
  }
};

TEST_F(FileChooserTest, KeysMoveBetweenSlotsAndPages) {
  struct Case {
    int count;
    const char* keys;
    const char* chosen;
  };
  const Case cases[] = {
      {40, "{Enter}", "NAME01"},
      {40, "{Right}{Right}{Down}{Enter}", "NAME07"},
      {40, "6628{Enter}", "NAME03"},  // digits act as arrows
      {40, "{Down}{Down}{Down}{Down}{Enter}", "NAME17"},
      {40, "{Down}{Down}{Down}{Down}{Down}{Enter}", "NAME21"},  // off the bottom: page 2, slot 1
      {40, "{PgDn}{Up}{Enter}", "NAME17"},                      // off the top: page 1, slot 17
      {40, "{PgDn}{Left}{Enter}", "NAME20"},                    // left from slot 1: slot 20
      {40, "{PgDn}{PgDn}{Enter}", "NAME21"},                    // no page 3
      {40, "{PgDn}9{Enter}", "NAME01"},
      {40, "{Up}{Left}{PgUp}{Enter}", "NAME01"},  // nothing before page 1
      {40, "{Left}{Left}{Right}{Right}{Right}{Enter}", "NAME04"},
      {23, "{PgDn}{Right}{Right}{Right}{Right}{Enter}", "NAME23"},  // last page of 3 names
      {23, "{PgDn}{Right}{Right}{Down}{Enter}", "NAME23"},
      {23, "{PgDn}{Down}{Enter}", "NAME21"},
      {20, "{Down}{Down}{Down}{Down}{Down}3{Enter}", "NAME17"},  // one page only
  };
  for (const Case& c : cases) {
    ChooserResult result = choose(names(c.count), c.keys);
    EXPECT_FALSE(result.exitKey) << c.keys;
    EXPECT_EQ(result.name, c.chosen) << c.count << " names, " << c.keys;
  }
}

TEST_F(FileChooserTest, TheExitKeyAndAnEmptyListGiveTheExitKey) {
  for (const auto& [count, keys] :
       {std::pair{5, "{Down}{F1}"}, std::pair{0, "{Enter}"}, std::pair{0, "{PgDn}{Right}{F1}"}}) {
    ChooserResult result = choose(names(count), keys);
    EXPECT_TRUE(result.exitKey) << keys;
    EXPECT_EQ(result.name, context().ExitKey) << keys;
  }
}

TEST_F(FileChooserTest, ALetterStartsANewName) {
  struct Case {
    const char* keys;
    bool exitKey;
    const char* name;
  };
  const Case cases[] = {
      {"sales{Enter}", false, "SALES"},           // typed as the field input takes it
      {"Weekly12", false, "WEEKLY12"},            // the eighth character ends the entry
      {"x{F1}{Right}{Enter}", false, "NAME02"},   // exit key: back to the slots
      {"x{Bksp}{Bksp}{Enter}", false, "NAME01"},  // backed out of the empty field
      {"_a{Enter}", false, "_A"},                 // codes 65 to 122 include "_"
  };
  for (const Case& c : cases) {
    ChooserResult result = choose(names(5), c.keys);
    EXPECT_EQ(result.exitKey, c.exitKey) << c.keys;
    EXPECT_EQ(result.name, c.name) << c.keys;
  }
}

TEST_F(FileChooserTest, ShowsPagesOfNamesWithoutExtensionsInDirectoryOrder) {
  std::vector<std::string> list = names(40);
  list[0] = "AVERYLONGNAME.PRE";
  list[1] = "B.PRE";
  showAfter(list, "{Right}");
  EXPECT_EQ(chars(1, 15, 14), "\x11Page 1 of 2 \x10");
  EXPECT_EQ(chars(9, 2, 43), "Use arrow keys to select or enter file name");
  EXPECT_EQ(chars(3, 4, 40), "AVERYLONG B         NAME03    NAME04    ");
  EXPECT_EQ(chars(7, 34, 9), "NAME20   ");
  EXPECT_TRUE(highlighted(3, 14));  // slot 2
  EXPECT_FALSE(highlighted(3, 4));
  EXPECT_EQ(chars(2, 1, 1), "\xBA");  // the window's frame left of the interior
}

TEST_F(FileChooserTest, PlacementsMoveTheWholeChooser) {
  showAfter(names(3), "{PgDn}", 3);
  EXPECT_EQ(chars(15, 45, 14), "\x11Page 1 of 1 \x10");
  EXPECT_EQ(chars(17, 34, 27), "NAME01    NAME02    NAME03 ");
  EXPECT_EQ(chars(17, 64, 9), "         ");  // a slot past the last name
  EXPECT_TRUE(highlighted(17, 34));
  EXPECT_EQ(chars(23, 32, 43), "Use arrow keys to select or enter file name");
}

TEST_F(FileChooserTest, TheNewNameFieldAndItsBlanking) {
  showAfter(names(3), "a", 0);
  EXPECT_EQ(chars(8, 4, 19), "New file : A.......");
  EXPECT_FALSE(highlighted(3, 4));
  showAfter(names(3), "a{F1}", 0);
  EXPECT_EQ(chars(8, 4, 28), std::string(28, ' '));
  EXPECT_TRUE(highlighted(3, 4));
}

TEST(FileChooserPageLine, WritesEachNumberBetweenSpaces) {
  EXPECT_EQ(chooserPageLine(1, 2), "\x11Page 1 of 2 \x10");
  EXPECT_EQ(chooserPageLine(1, 0), "\x11Page 1 of 0 \x10");
}

}  // namespace
}  // namespace kps
