#pragma once
// The browse list: a scrolling list in a window with a fixed highlight row, paging and a
// text search, from which one line is chosen.
//
// The window's interior spans `height` rows from `top` and `width` columns from `left`.
// Interior row k shows element first + k - 1; the highlight stays on row
// max(1, height / 2) and the list scrolls under it. Callers pad their lists with blank
// lines before and after the real entries so that the first and the last entry can reach
// the highlight. The list never moves up past its first element at the top of the window
// nor down past its last element at the bottom.
//
// Keys:
//   Up or "8" / Down or "2": one line; PgUp or "9" / PgDn or "3": `height` lines (stopping
//     at the end the list can reach);
//   Enter: the highlighted line is chosen and returned whole; the window stays on the
//     screen for the caller to draw over or close;
//   Esc or the exit key: leaves without a choice and closes the window;
//   "?": search; any other key is ignored.
// The help line (row 25, bright normal colours) is shown while the list is browsed and
// blanked when it is left.
//
// Search: the search text is read (by default on a line of "." over the highlight row),
// the help line changes, and the list moves down until the highlighted line contains the
// text (both sides in upper case unless the style says otherwise). Down/"2" and Up/"8"
// look for the next match in their direction, Enter chooses, Esc or the exit key goes
// back to plain browsing. Without a further match the list stops at its end.

#include <string>
#include <string_view>
#include <vector>

namespace kps {

class Runtime;

// Where the search text is typed.
enum class BrowseSearchEntry {
  kDotLine,   // a row of "." over the highlight row, in reverse colours
  kFieldBox,  // the field-input service in a box titled "Search" over the list
};

// What differs between the programs that browse.
struct BrowseStyle {
  std::string_view pasteLabel = "-Paste ";  // after the Enter sign on the help line
  BrowseSearchEntry searchEntry = BrowseSearchEntry::kDotLine;
  bool foldCase = true;  // compare the search text and the lines in upper case
};

struct BrowseRequest {
  const std::vector<std::string>* lines = nullptr;  // element n is lines[n - 1]
  int top = 1;                                      // the interior's first row and column
  int left = 1;
  int height = 1;
  int width = 1;
  int start = 1;        // the element on the first window row (below 1 means 1)
  bool opened = false;  // the window is on the screen already: only its lines are drawn
  BrowseStyle style{};
};

struct BrowseResult {
  std::string chosen;   // empty when none was chosen
  int highlighted = 0;  // the element under the highlight
  int first = 1;        // the element on the first row, to reopen the list at the same place
  bool opened = false;  // cleared when the list was left without a choice
};

BrowseResult browseList(Runtime& runtime, const BrowseRequest& request);

// The highlight row of a window of `height` lines.
constexpr int browseHighlightRow(int height) {
  return height / 2 < 1 ? 1 : height / 2;
}

// The help line of plain browsing (80 characters), with the style's paste label.
std::string browseHelpLine(std::string_view pasteLabel);
// The help line while a search is active: its blinking part and the rest.
inline constexpr std::string_view kSearchActiveLabel = "     Search active    ";
std::string searchHelpRest();

// The first element at or after (`down`) or before `from` whose line contains `text`
// (both in upper case when `foldCase`), searching only where the highlight can go
// (elements lowest .. highest); 0 when there is none.
int findBrowseMatch(const std::vector<std::string>& lines, std::string_view text, bool foldCase,
                    int from, bool down, int lowest, int highest);

}  // namespace kps
