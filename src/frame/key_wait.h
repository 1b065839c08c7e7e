#pragma once
// Waiting for a key with the screen's active elements (ActiveElements) set for the time
// of the wait: the front end puts its cursor on the element the operator is on, and a
// click or the wheel arrives as the keys the service already handles. Once the key is
// read the elements are cleared, so that nothing of them outlives the wait.

#include <string>

#include "platform/screen.h"

namespace kps {

class Runtime;

std::string waitWithElements(Runtime& runtime, ActiveElements elements);

// Any key, with the cursor on the first character of the message that asks for it.
std::string waitAtMessage(Runtime& runtime, int row, int column);

// A list of `count` rows from screen row `top` (columns left .. right) with its bar on row
// `bar` (1 = the first): a click on another row is as many Downs (below the bar) or Ups
// (above it) as the rows between, a click on the bar's row is Enter; the wheel is Up and
// Down; the focus is the bar row's first column. For a menu the bar moves and the list
// stays; under a fixed bar the list moves, and the same keys bring the line clicked on.
ActiveElements barListElements(int top, int count, int left, int right, int bar);

}  // namespace kps
