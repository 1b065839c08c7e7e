// The mouse and the cursor through the services that wait: a click or the wheel is looked
// up in the active elements of the screen the service waits on, as the terminal does, and
// the keys it stands for drive the service.

#include "frame/key_wait.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <variant>
#include <vector>

#include "frame/browse_list.h"
#include "frame/file_chooser.h"
#include "frame/menu.h"
#include "platform/keys.h"
#include "service_fixture.h"

namespace kps {
namespace {

using Action = std::variant<std::string, PointerEvent>;

PointerEvent click(int row, int column) {
  return {PointerEvent::Kind::kClick, row, column};
}
const PointerEvent kWheelDown{PointerEvent::Kind::kWheelDown, 1, 1};
const PointerEvent kWheelUp{PointerEvent::Kind::kWheelUp, 1, 1};

// The operator at the terminal: keys and mouse actions, the latter turned into keys by
// the elements of the screen at that moment. The focus of every wait is kept.
class Operator : public KeySource {
 public:
  Operator(const Screen& screen, std::vector<Action> actions)
      : screen_(screen), actions_(actions.begin(), actions.end()) {}

  std::optional<std::string> nextKey(std::optional<std::chrono::milliseconds>) override {
    const ActiveElements& elements = screen_.activeElements();
    focus.emplace_back(elements.focusRow, elements.focusColumn);
    while (owed_.empty()) {
      if (actions_.empty()) throw KeysExhausted();
      Action next = actions_.front();
      actions_.pop_front();
      if (auto* key = std::get_if<std::string>(&next)) return *key;
      for (const std::string& k : elements.keysFor(std::get<PointerEvent>(next)))
        owed_.push_back(k);
    }
    std::string k = owed_.front();
    owed_.pop_front();
    return k;
  }

  std::vector<std::pair<int, int>> focus;

 private:
  const Screen& screen_;
  std::deque<Action> actions_;
  std::deque<std::string> owed_;
};

class KeyWaitTest : public test::ServiceTest {
 protected:
  Operator& operate(std::vector<Action> actions) {
    operator_ = std::make_unique<Operator>(screen(), std::move(actions));
    suite.keyboard.setLiveSource(operator_.get());
    return *operator_;
  }
  std::unique_ptr<Operator> operator_;
  // Style 1: interior rows 2-6, columns 2-9.
  const std::vector<std::string> fiveItems = {" One ", " Two ", " Three ", " Four ", " Back "};
};

TEST_F(KeyWaitTest, AMenuItemIsSelectedByAClickAndChosenByTheNext) {
  struct Case {
    const char* what;
    std::vector<Action> actions;
    int chosen;
  };
  const Case cases[] = {
      {"click, click", {click(4, 3), click(4, 3)}, 3},
      {"a double click on the last item", {click(6, 9), click(6, 9)}, 5},
      {"a click above the bar", {key::kDown, key::kDown, key::kDown, click(3, 2), click(3, 2)}, 2},
      {"the bar's item at once", {click(2, 5)}, 1},
      {"outside: the frame, beyond the items",
       {click(1, 3), click(4, 10), click(9, 3), key::kEnter},
       1},
      {"the wheel", {kWheelDown, kWheelDown, kWheelUp, key::kEnter}, 2},
  };
  for (const Case& c : cases) {
    operate(c.actions);
    EXPECT_EQ(chooseFromMenu(runtime, fiveItems, 1), c.chosen) << c.what;
  }
}

TEST_F(KeyWaitTest, TheFocusIsTheSelectedItemAndIsGoneAfterTheWait) {
  Operator& op = operate({key::kDown, key::kDown, key::kEnter});
  EXPECT_EQ(chooseFromMenu(runtime, fiveItems, 1), 3);
  const std::vector<std::pair<int, int>> expected = {{2, 2}, {3, 2}, {4, 2}};
  EXPECT_EQ(op.focus, expected);
  EXPECT_FALSE(screen().activeElements().hasFocus());
  EXPECT_TRUE(screen().activeElements().clickAreas.empty());
}

TEST_F(KeyWaitTest, TheElementsAreClearedWhenTheWaitEndsWithoutAKey) {
  operate({});
  EXPECT_THROW(chooseFromMenu(runtime, fiveItems, 1), KeysExhausted);
  EXPECT_FALSE(screen().activeElements().hasFocus());
}

// Interior rows 7-12, highlight on row 9: a click on row 11 brings the line shown there
// under the bar, the next click chooses it.
TEST_F(KeyWaitTest, ABrowseListBringsTheLineClickedOnUnderTheBar) {
  std::vector<std::string> lines = {"", "", "A", "B", "C", "D", "E", "F", "G", "", ""};
  BrowseRequest request{.lines = &lines, .top = 7, .left = 10, .height = 6, .width = 20};
  Operator& op = operate({click(11, 15), click(9, 10)});
  BrowseResult result = browseList(runtime, request);
  EXPECT_EQ(result.chosen, "C");
  EXPECT_EQ(op.focus.front(), std::make_pair(9, 10));

  operate({kWheelDown, kWheelDown, kWheelDown, kWheelUp, key::kEnter});
  EXPECT_EQ(browseList(runtime, request).chosen, "C");
}

// Slots of placement 0: row 3 + (s - 1) div 4, column 4 + 10 x ((s - 1) mod 4).
TEST_F(KeyWaitTest, AFileChooserNameIsPickedByClicks) {
  const std::vector<std::string> names = {"ONE.PRE",  "TWO.PRE",  "THREE.PRE",
                                          "FOUR.PRE", "FIVE.PRE", "SIX.PRE"};
  Operator& op = operate({click(4, 15), click(4, 15)});
  EXPECT_EQ(chooseFile(runtime, names, 0).name, "SIX");
  EXPECT_EQ(op.focus.front(), std::make_pair(3, 4));
  EXPECT_EQ(op.focus.back(), std::make_pair(4, 14));

  operate({click(3, 34), click(4, 24), click(3, 24), click(3, 24)});  // an empty slot: nothing
  EXPECT_EQ(chooseFile(runtime, names, 0).name, "THREE");
}

TEST_F(KeyWaitTest, APressAnyKeyWaitHasItsMessageAsFocus) {
  Operator& op = operate({"x"});
  EXPECT_EQ(waitAtMessage(runtime, 24, 28), "x");
  EXPECT_EQ(op.focus.front(), std::make_pair(24, 28));
  EXPECT_FALSE(screen().activeElements().hasFocus());
}

}  // namespace
}  // namespace kps
