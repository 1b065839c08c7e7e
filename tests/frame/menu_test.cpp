/*
 * Scripts key presses into the menu chooser and checks the item number it returns, the screen
 * cells it draws and the keys it leaves unread. A choice ends the call and takes the menu's window
 * down. A script that runs out throws KeysExhausted with the window still open, which lets a test
 * look at the drawn menu. Such a test must call closeWindow itself before it expects the old
 * screen back or opens the next menu.
 */
#include "frame/menu.h"

#include <gtest/gtest.h>

#include "frame/screen_services.h"
#include "frame/window.h"
#include "platform/keys.h"
#include "service_fixture.h"

namespace kps {
namespace {

class MenuTest : public test::ServiceTest {
 protected:
  const std::vector<std::string> fiveItems = {" One ", " Two ", " Three ", " Four ", " Back "};
};

TEST_F(MenuTest, ArrowsAndDigitKeysMoveTheBarAroundAndEnterChooses) {
  struct Case {
    const char* keys;
    int chosen;
  };
  // The digits act as arrows, not item numbers: 8 is up and 2 is down, so "22" goes from item 1 to
  // item 3. In the last case 3 is ignored just as PgDn is.
  const Case cases[] = {
      {"{Enter}", 1},
      {"{Up}{Enter}", 5},                            // up from the first item: the last
      {"{Down}{Down}{Down}{Down}{Down}{Enter}", 1},  // down from the last: the first
      {"{Down}{Down}{Up}{Enter}", 2},
      {"8{Enter}", 5},
      {"22{Enter}", 3},
      {"{F1}", 5},  // the exit key chooses the last item at once
      {"{Down}{F1}", 5},
      {"x{Left}{Right}{F3}{Esc} {PgDn}3{Enter}", 1},  // other keys are ignored
  };
  for (const Case& c : cases) {
    suite.keys(c.keys);
    EXPECT_EQ(chooseFromMenu(runtime, fiveItems, 1), c.chosen) << c.keys;
    // Nothing left over shows that ignored keys were consumed and that the call did not return
    // before the last key.
    EXPECT_EQ(suite.keyboard.scriptedKeysLeft(), 0u) << c.keys;
  }
}

TEST_F(MenuTest, TheExitKeyIsTheOneInTheContext) {
  context().ExitKey = key::function(10);
  suite.keys("{F1}{F10}");
  EXPECT_EQ(chooseFromMenu(runtime, fiveItems, 1), 5);
}

TEST_F(MenuTest, TheMenuIsShownWithABrightFrameAndTheBarOnTheFirstItem) {
  fillScreenWithPattern();
  auto before = snapshot();
  suite.keys("{Down}");
  EXPECT_THROW(chooseFromMenu(runtime, fiveItems, 1), KeysExhausted);
  // Interior rows 2-6, columns 2-9 (the longest item has 7 characters, plus one).
  EXPECT_EQ(chars(1, 1, 10), "\xC9" + std::string(8, '\xCD') + "\xBB");
  EXPECT_EQ(chars(2, 1, 10), "\xBA One    \xBA");
  EXPECT_EQ(chars(4, 1, 10), "\xBA Three  \xBA");
  EXPECT_EQ(chars(7, 1, 10), "\xC8" + std::string(8, '\xCD') + "\xBC");
  const uint8_t bright = attributeOf(9, 7);
  const uint8_t bar = pairAttribute(context(), ColourPair::kTitle);
  const uint8_t normal = pairAttribute(context(), ColourPair::kNormal);
  EXPECT_EQ(screen().at(1, 1).attr, bright);
  EXPECT_EQ(screen().at(7, 10).attr, bright);
  EXPECT_EQ(screen().at(2, 2).attr, normal);
  // The bar fills the whole interior width, not just the five characters of " Two ".
  for (int c = 2; c <= 9; ++c) EXPECT_EQ(screen().at(3, c).attr, bar) << c;

  closeWindow(runtime);
  EXPECT_EQ(snapshot(), before);
  suite.keys("{Down}{Enter}");
  chooseFromMenu(runtime, fiveItems, 1);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(runtime.windows().level(), 0);
  EXPECT_EQ(screen().attribute(), normal);
}

TEST_F(MenuTest, TheStylePlacesTheWindow) {
  // The longest item, 21 characters plus one, makes a frame 24 columns wide and 4 rows high, so
  // its bottom right corner lies 3 rows and 23 columns from the top left.
  const std::vector<std::string> items = {std::string(21, 'x'), std::string(10, 'y')};
  struct Case {
    int style;
    MenuCentring centring;
    int frameRow, frameColumn;
  };
  const Case cases[] = {
      {1, MenuCentring::kFixed, 1, 1},
      {2, MenuCentring::kFixed, 1, 44},
      {3, MenuCentring::kFixed, 9, 1},
      {4, MenuCentring::kFixed, 9, 44},
      {5, MenuCentring::kFixed, 7, 28},
      {5, MenuCentring::kOnFirstItem, 7, 29},    // round(40 - 21 / 2) = 30
      {5, MenuCentring::kOnLongestItem, 7, 28},  // round(39 - 21 / 2) = 29
      {0, MenuCentring::kFixed, 1, 1},
      {6, MenuCentring::kOnFirstItem, 1, 1},
  };
  for (const Case& c : cases) {
    suite.keys("{Up}");
    EXPECT_THROW(chooseFromMenu(runtime, items, c.style, c.centring), KeysExhausted);
    EXPECT_EQ(screen().at(c.frameRow, c.frameColumn).ch, 0xC9) << c.style;
    EXPECT_EQ(screen().at(c.frameRow + 3, c.frameColumn + 23).ch, 0xBC) << c.style;
    closeWindow(runtime);
  }
  // Centring on the longest item would put the frame at column 28 instead.
  const std::vector<std::string> unevenFirst = {"abc", std::string(20, 'z')};
  suite.keys("{Up}");
  EXPECT_THROW(chooseFromMenu(runtime, unevenFirst, 5, MenuCentring::kOnFirstItem), KeysExhausted);
  EXPECT_EQ(screen().at(7, 38).ch, 0xC9);  // round(40 - 1.5) = 39 for the interior
}

TEST_F(MenuTest, AnEmptyMenuReadsNoKey) {
  suite.keys("{Enter}");
  // Choices count from 1, so 0 can only mean that nothing was chosen.
  EXPECT_EQ(chooseFromMenu(runtime, {}, 1), 0);
  EXPECT_EQ(suite.keyboard.scriptedKeysLeft(), 1u);
  EXPECT_EQ(runtime.windows().level(), 0);
}

}  // namespace
}  // namespace kps
