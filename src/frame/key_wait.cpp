/*
 * Ties the screen's active elements to a single keyboard wait through a scope object, and builds
 * the element sets for a message and for a list with a bar.
 */
#include "frame/key_wait.h"

#include <cstdlib>

#include "frame/runtime.h"
#include "platform/keys.h"

namespace kps {
namespace {

// Clears the elements however the wait ends (a key, the end of the key script, the
// terminal gone).
class ElementsForTheWait {
 public:
  ElementsForTheWait(Screen& screen, ActiveElements elements) : screen_(screen) {
    screen_.setActiveElements(std::move(elements));
  }
  ~ElementsForTheWait() { screen_.clearActiveElements(); }
  // A copy would clear the elements a second time, possibly while a wait still needs them.
  ElementsForTheWait(const ElementsForTheWait&) = delete;
  ElementsForTheWait& operator=(const ElementsForTheWait&) = delete;

 private:
  Screen& screen_;
};

}  // namespace

std::string waitWithElements(Runtime& runtime, ActiveElements elements) {
  // The object needs a name: an unnamed temporary would be destroyed at the end of this statement,
  // clearing the elements before the wait began.
  const ElementsForTheWait during(runtime.screen(), std::move(elements));
  return runtime.keyboard().wait();
}

std::string waitAtMessage(Runtime& runtime, int row, int column) {
  ActiveElements elements;
  elements.focusRow = row;
  elements.focusColumn = column;
  return waitWithElements(runtime, std::move(elements));
}

ActiveElements barListElements(int top, int count, int left, int right, int bar) {
  ActiveElements elements;
  elements.focusRow = top + bar - 1;
  elements.focusColumn = left;
  elements.wheelUp = {key::kUp};
  elements.wheelDown = {key::kDown};
  for (int k = 1; k <= count; ++k) {
    ClickArea area{top + k - 1, left, right, {}};
    // With the bar on 3, a click on row 1 sends two Ups and on row 5 two Downs.
    if (k == bar)
      area.keys = {key::kEnter};
    else
      area.keys.assign(static_cast<size_t>(std::abs(k - bar)), k > bar ? key::kDown : key::kUp);
    elements.clickAreas.push_back(std::move(area));
  }
  return elements;
}

}  // namespace kps
