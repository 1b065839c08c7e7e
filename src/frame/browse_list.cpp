/*
 * Shows a list in a window and lets the user scroll, search and choose under a highlight that
 * stays on one row. The position is held in first_ alone: keys and matches become a new first_,
 * scrollTo clamps it and redraws, and the highlighted element is derived from it. The run loop
 * ends either in leave, which closes the window, or in choose, which keeps it open. A search has
 * its own key loop inside that one and reports whether Enter ended it, so both ways of choosing
 * share one path.
 */
#include "frame/browse_list.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "frame/field_input.h"
#include "frame/key_wait.h"
#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "frame/screen_text.h"
#include "frame/window.h"
#include "platform/keys.h"

namespace kps {
namespace {

constexpr char kBar = glyph::kV;
constexpr std::string_view kEnterSign = "\x11\xD9";  // ◄┘
constexpr std::string_view kArrows = "\x18\x19";     // ↑↓
constexpr char kSearchDot = '.';

int colourNumber(float value) {
  return static_cast<int>(std::lround(value));
}

// Folds a to z only, so the bytes of accented letters and line-drawing signs compare unchanged.
std::string upper(std::string_view text) {
  std::string folded(text);
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return folded;
}

// A help line fills its row, so that nothing of a longer one stays behind it.
std::string fitted(std::string text, size_t width = Screen::kColumns) {
  text.resize(width, ' ');
  return text;
}

bool isKey(const std::string& pressed, const std::string& extended, char digit) {
  return pressed == extended || (pressed.size() == 1 && pressed[0] == digit);
}

class BrowseList {
 public:
  // The initializers build on one another, so the members must stay declared in this order. With
  // 50 lines and a height of 10 the highlight row is 5 and lastFirst_ is 41, so a start of 45
  // becomes 41. A list shorter than the window gives lastFirst_ 1 and cannot scroll.
  BrowseList(Runtime& runtime, const BrowseRequest& request)
      : runtime_(runtime),
        screen_(runtime.screen()),
        request_(request),
        lines_(*request.lines),
        count_(static_cast<int>(lines_.size())),
        height_(std::max(1, request.height)),
        width_(std::max(1, request.width)),
        highlightRow_(browseHighlightRow(height_)),
        lastFirst_(std::max(1, count_ - height_ + 1)),
        first_(std::clamp(request.start, 1, lastFirst_)) {}

  BrowseResult run() {
    if (!request_.opened) {
      openWindow(runtime_, request_.top, request_.left, request_.top + height_ - 1,
                 request_.left + width_ - 1);
      highlightWindowRow(runtime_, highlightRow_);
    }
    drawLines();
    showHelpLine();
    for (;;) {
      std::string pressed = waitWithElements(runtime_, lineElements());
      if (isLeaveKey(pressed)) return leave();
      if (pressed == key::kEnter) return choose();
      if (pressed == "?") {
        if (search()) return choose();
        showHelpLine();
      } else {
        move(pressed);
      }
    }
  }

 private:
  // With first_ 16 and the highlight on row 5 this is element 20. It can exceed count_ when the
  // list is short, so check it before indexing.
  int highlighted() const { return first_ + highlightRow_ - 1; }

  ActiveElements lineElements() const {
    return barListElements(request_.top, height_, request_.left, request_.left + width_ - 1,
                           highlightRow_);
  }

  bool isLeaveKey(const std::string& pressed) const {
    return pressed == key::kEsc || pressed == runtime_.context().ExitKey;
  }

  // A key that matches none of these leaves `first` as it was, and scrollTo then returns without
  // drawing.
  void move(const std::string& pressed) {
    int first = first_;
    if (isKey(pressed, key::kUp, '8')) first -= 1;
    if (isKey(pressed, key::kDown, '2')) first += 1;
    if (isKey(pressed, key::kPgUp, '9')) first -= height_;
    if (isKey(pressed, key::kPgDn, '3')) first += height_;
    scrollTo(first);
  }

  void scrollTo(int first) {
    first = std::clamp(first, 1, lastFirst_);
    if (first == first_) return;
    first_ = first;
    drawLines();
  }

  // Characters only: the highlight's attributes stay on their row.
  void drawLines() {
    // Every cell is written, with blanks past the end of a line or of the list, so nothing of the
    // previous position remains. Lines wider than the window are cut.
    for (int row = 1; row <= height_; ++row) {
      int element = first_ + row - 1;
      std::string_view line;
      if (element <= count_) line = lines_[static_cast<size_t>(element - 1)];
      for (int i = 0; i < width_; ++i)
        screen_.setChar(
            request_.top + row - 1, request_.left + i,
            static_cast<uint8_t>(i < static_cast<int>(line.size()) ? line[static_cast<size_t>(i)]
                                                                   : ' '));
    }
  }

  void showHelpLine() {
    screen_.setAttribute(brightAttribute(runtime_.context()));
    screen_.locate(25, 1);
    screen_.print(fitted(browseHelpLine(request_.style.pasteLabel)));
    setColours(runtime_, ColourPair::kNormal);
  }

  void clearHelpLine() {
    setColours(runtime_, ColourPair::kNormal);
    screen_.locate(25, 1);
    screen_.print(std::string(Screen::kColumns, ' '));
  }

  BrowseResult result(std::string chosen, bool opened) const {
    return BrowseResult{std::move(chosen), highlighted(), first_, opened};
  }

  BrowseResult leave() {
    closeWindow(runtime_);
    clearHelpLine();
    return result({}, false);
  }

  // With 3 lines in a window of 10 rows the highlight is on element 5, past the end: the result is
  // then an empty text with `opened` still true. Callers tell this from leaving by `opened`.
  BrowseResult choose() {
    clearHelpLine();
    int element = highlighted();
    std::string line = element <= count_ ? lines_[static_cast<size_t>(element - 1)] : "";
    return result(std::move(line), true);
  }

  // --- Search -------------------------------------------------------------------

  // True when a line was chosen during the search.
  bool search() {
    // Only the box can give up the search at this point; the dot line always returns a text,
    // perhaps an empty one. An empty text is found in every line, so the list then moves by one
    // line.
    std::optional<std::string> typed = request_.style.searchEntry == BrowseSearchEntry::kFieldBox
                                           ? readSearchInBox()
                                           : readSearchOnDotLine();
    if (!typed) return false;
    std::string text = *typed;
    if (request_.style.foldCase) text = upper(text);
    showSearchHelpLine();
    findNext(text, true);
    ActiveElements whileSearching = lineElements();
    whileSearching.clickAreas.clear();  // Up and Down look for the next match
    for (;;) {
      std::string pressed = waitWithElements(runtime_, whileSearching);
      if (isLeaveKey(pressed)) return false;
      if (pressed == key::kEnter) return true;
      if (isKey(pressed, key::kDown, '2')) findNext(text, true);
      if (isKey(pressed, key::kUp, '8')) findNext(text, false);
    }
  }

  // Steps the highlight one line at a time in the direction until its line holds the
  // text; without a match the list stops at that end.
  void findNext(const std::string& text, bool down) {
    // The highlight can reach only these elements: 5 to 45 for 50 lines, a height of 10 and
    // highlight row 5. A match among them needs no clamping in scrollTo.
    const int lowest = highlightRow_;
    const int highest = lastFirst_ + highlightRow_ - 1;
    // Starting one past the highlighted line keeps a repeated search from finding the same line
    // again.
    int match = findBrowseMatch(lines_, text, request_.style.foldCase,
                                highlighted() + (down ? 1 : -1), down, lowest, highest);
    // Puts the match under the highlight: element 20 with highlight row 5 gives first element 16.
    scrollTo(match != 0 ? match - highlightRow_ + 1 : (down ? lastFirst_ : 1));
  }

  int highlightScreenRow() const { return request_.top + highlightRow_ - 1; }

  std::optional<std::string> readSearchOnDotLine() {
    const int row = highlightScreenRow();
    openWindow(runtime_, row, request_.left, row, request_.left + width_ - 1);
    const SharedContext& context = runtime_.context();
    // Foreground and background change places, which sets the entry row apart from the list.
    screen_.setAttribute(
        attributeOf(colourNumber(context.NormalBg), colourNumber(context.NormalFg)));
    std::string typed;
    auto show = [&] {
      std::string shown = typed;
      shown.resize(static_cast<size_t>(width_), kSearchDot);
      screen_.locate(row, request_.left);
      screen_.print(shown);
      // Once the text fills the row the cursor stays on the last column instead of leaving the
      // window.
      screen_.locate(row, request_.left + std::min(static_cast<int>(typed.size()), width_ - 1));
    };
    show();
    for (;;) {
      std::string pressed = runtime_.keyboard().wait();
      // Esc ends the entry just as Enter does, and what was typed so far is searched for.
      if (pressed == key::kEnter || pressed == key::kEsc) break;
      if (pressed == key::kBackspace) {
        if (!typed.empty()) typed.pop_back();
      } else if (pressed.size() == 1 && pressed[0] >= ' ' && pressed[0] <= 'z' &&
                 static_cast<int>(typed.size()) < width_) {
        typed += pressed;
      }
      show();
    }
    setColours(runtime_, ColourPair::kNormal);
    closeWindow(runtime_);
    // The text ends at the first dot, typed ones included: "AB.C" searches for "AB". Without a
    // dot, find gives npos and the whole text is kept.
    return typed.substr(0, typed.find(kSearchDot));
  }

  // The exit key in the box gives up the search.
  std::optional<std::string> readSearchInBox() {
    const int row = highlightScreenRow();
    openWindow(runtime_, row - 1, request_.left, row + 2, request_.left + width_ - 1,
               WindowServiceVersion::kTitled, "Search");
    FieldRequest field;
    field.position = fieldPosition(row, request_.left + 1);
    field.length = width_;
    FieldResult entry = readField(runtime_, field);
    closeWindow(runtime_);
    if (entry.exitKey) return std::nullopt;
    return entry.answer;
  }

  void showSearchHelpLine() {
    const SharedContext& context = runtime_.context();
    // Adding 16 to the foreground number makes the label blink; the normal colours are set again
    // before the rest is printed.
    screen_.setAttribute(
        attributeOf(colourNumber(context.NormalFg) + 16, colourNumber(context.NormalBg)));
    screen_.locate(25, 1);
    screen_.print(kSearchActiveLabel);
    setColours(runtime_, ColourPair::kNormal);
    screen_.print(fitted(searchHelpRest(), Screen::kColumns - kSearchActiveLabel.size()));
  }

  Runtime& runtime_;
  Screen& screen_;
  // Held by reference, like the list it points to: both must outlive this object, and
  // request.lines must not be null.
  const BrowseRequest& request_;
  const std::vector<std::string>& lines_;
  const int count_;
  const int height_;
  const int width_;
  const int highlightRow_;
  const int lastFirst_;
  int first_;
};

}  // namespace

std::string browseHelpLine(std::string_view pasteLabel) {
  std::string bar(1, kBar);
  return "Browse  " + bar + " ESC-end search " + bar + " " + std::string(kEnterSign) +
         std::string(pasteLabel) + bar + " PgDn " + bar + " PgUp " + bar + " " +
         std::string(kArrows) + " scroll " + bar + " ?-search " + bar;
}

std::string searchHelpRest() {
  std::string bar(1, kBar);
  return bar + "   Scroll  " + std::string(kArrows) + "   " + bar + "   [Esc] exit   " + bar +
         "   " + std::string(kEnterSign) + " Paste   " + bar;
}

// `lowest` must be at least 1, as line n is read at index n - 1. A `from` outside the range ends
// the loop at once with 0: from 46 with highest 45 finds nothing in either direction.
int findBrowseMatch(const std::vector<std::string>& lines, std::string_view text, bool foldCase,
                    int from, bool down, int lowest, int highest) {
  const std::string wanted = foldCase ? upper(text) : std::string(text);
  // In a list shorter than the highlight row the caller's upper bound lies past the last line.
  highest = std::min(highest, static_cast<int>(lines.size()));
  for (int n = from; n >= lowest && n <= highest; n += down ? 1 : -1) {
    const std::string& line = lines[static_cast<size_t>(n - 1)];
    if ((foldCase ? upper(line) : line).find(wanted) != std::string::npos) return n;
  }
  return 0;
}

BrowseResult browseList(Runtime& runtime, const BrowseRequest& request) {
  return BrowseList(runtime, request).run();
}

}  // namespace kps
