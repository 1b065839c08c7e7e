#pragma once
// Choosing one item from a pop-up menu with the arrow keys.
//
// The menu opens a window (window service, interior rows top .. top + N - 1 and columns
// left .. left + M, M = the longest item's length) at the place its style gives:
//   style 1: row 2, column 2     style 2: row 2, column 45
//   style 3: row 10, column 2    style 4: row 10, column 45
//   style 5: row 8, column 29 (or centred, see MenuCentring); any other style is 1.
// It writes the items into the interior, redraws the frame in bright normal colours
// (the active menu) and puts the highlight bar on item 1. Keys:
//   Up or "8": the item above (from the first item: the last);
//   Down or "2": the item below (from the last item: the first);
//   the exit key (ExitKey): chooses the last item at once (by convention the way back);
//   Enter: chooses the highlighted item;
//   anything else is ignored.
// On choosing, the colours become pair 1 and the window is closed, so the screen is as
// it was before the call.

#include <string>
#include <vector>

namespace kps {

class Runtime;

// Where style 5 puts the interior's left column.
enum class MenuCentring {
  kFixed,          // column 29
  kOnFirstItem,    // column round(40 - length of item 1 / 2)
  kOnLongestItem,  // column round(39 - M / 2)
};

// Returns the chosen item's number, 1 to items.size(). An empty list shows nothing and
// returns 0 without reading a key. The bar starts on `firstItem` (1 when out of range).
int chooseFromMenu(Runtime& runtime, const std::vector<std::string>& items, int style,
                   MenuCentring centring = MenuCentring::kFixed, int firstItem = 1);

}  // namespace kps
