// KP0BRRPT, the disk report browser: the reports the print engine wrote to disk (".R" +
// the store's last two digits, in the data directory or one of its weekday folders) in a
// scrolling list, to be read on the screen or printed. The print engine also starts it to
// show the one report it has just written. It always ends in the main menu.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "frame/error_trap.h"
#include "frame/key_wait.h"
#include "frame/record.h"
#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "frame/screen_text.h"
#include "frame/window.h"
#include "platform/error.h"
#include "platform/keys.h"
#include "reports/disk_reports.h"
#include "reports/reports_programs.h"

namespace kps {
namespace {

using glyph::kV;

enum Function { kBrowse = 1, kShowNamed = 2, kPrint = 3 };

constexpr std::string_view kBrowseTitle =
    "                              BROWSE DISK REPORTS                               ";
constexpr std::string_view kPrintTitle =
    "                              PRINT DISK REPORTS                                ";

constexpr std::string_view kGettingDirectory = " 3/  05-12-88, getting directory ";
constexpr std::string_view kExiting = " 3/  05-12-88, exiting ";

// The picking window: twelve entries, the sixth row the selection bar.
constexpr WindowArea kPickWindow{6, 21, 17, 60};
constexpr int kPickRows = 12;
constexpr int kBarRow = 6;
constexpr int kSearchFieldWidth = 40;

// The viewer's window: the whole screen inside its frame.
constexpr WindowArea kViewWindow{2, 2, 24, 79};
constexpr int kViewRows = 23;
constexpr size_t kViewColumns = 78;  // of a line (and the space after it) as the interior holds
constexpr int kWidestColumn = 150;
constexpr int kTabColumns = 10;
// End never goes past the column Right stops at: of a line, the characters up to the
// last one that puts in the last column are all End needs to know.
constexpr size_t kLongestForEnd = size_t{kWidestColumn} - 1 + kViewColumns;
constexpr uint64_t kShortestShownReport = 200;

constexpr size_t kWideLine = 80;
constexpr uint64_t kOnlyHeadingLines = 10;  // bytes: a report no longer is its two lines

std::string bar() {
  return std::string(1, kV);
}

// Cells written straight, so that row 25 never scrolls the screen.
void putText(Screen& screen, int row, int column, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i)
    screen.setCell(row, column + static_cast<int>(i), Cell{static_cast<uint8_t>(text[i]), attr});
}

class ReportBrowser {
 public:
  explicit ReportBrowser(Runtime& runtime)
      : runtime_(runtime),
        context_(runtime.context()),
        screen_(runtime.screen()),
        function_(static_cast<int>(std::lround(runtime.context().FunctionCode))) {}

  void run() {
    startScreen();
    const std::string name = reportName();
    if (!name.empty()) {
      if (function_ == kPrint)
        printReport(name);
      else
        viewReport(name);
    }
    runtime_.setOperationText(std::string(kExiting));
    leaveToMainMenu(runtime_);
  }

 private:
  void startScreen() {
    setColours(runtime_, ColourPair::kNormal);
    screen_.clear();
    if (function_ != kBrowse && function_ != kPrint) return;
    // The title line in the normal colours swapped.
    putText(screen_, 1, 1, function_ == kPrint ? kPrintTitle : kBrowseTitle,
            attributeOf(colour(context_.NormalBg), colour(context_.NormalFg)));
  }

  static int colour(float value) { return static_cast<int>(std::lround(value)); }

  std::string reportName() {
    if (function_ == kShowNamed) {
      const std::string request =
          context_.ReportRequest.size() > 8 ? context_.ReportRequest.substr(8) : std::string();
      return trimRight(request.substr(0, request.find("  ")));
    }
    runtime_.setOperationText(std::string(kGettingDirectory));
    printAt(screen_, 10, 20, "Reading directory please wait.....");
    list_ = diskReportList(runtime_.disk(), context_.DataPath);
    printAt(screen_, 10, 20, std::string(34, ' '));
    return trimRight(pick());
  }

  // --- Picking -------------------------------------------------------------------------

  // The entry under the bar, or an empty text when nothing is picked.
  std::string pick() {
    openWindow(runtime_, kPickWindow);
    showEntries();
    highlightWindowRow(runtime_, kBarRow);
    showKeyLine();
    for (;;) {
      const std::string key = waitWithElements(runtime_, listElements());
      if (key == "2" || key == key::kDown) {
        moveDown();
      } else if (key == "8" || key == key::kUp) {
        moveUp();
      } else if (key == "3" || key == key::kPgDn) {
        for (int i = 0; i < kPickRows; ++i) moveDown();
      } else if (key == "9" || key == key::kPgUp) {
        for (int i = 0; i < kPickRows; ++i) moveUp();
      } else if (key == key::kEnter) {
        blankKeyLine();
        return underBar();
      } else if (key == key::kEsc || key == context_.ExitKey) {
        closeWindow(runtime_);
        blankKeyLine();
        return {};
      } else if (key == "?") {
        if (std::optional<std::string> picked = search()) return *picked;
        showKeyLine();
      }
    }
  }

  static ActiveElements listElements() {
    return barListElements(kPickWindow.top, kPickRows, kPickWindow.left, kPickWindow.right,
                           kBarRow);
  }

  std::string entry(size_t index) const { return index < list_.size() ? list_[index] : ""; }
  std::string underBar() const { return entry(top_ + kBarRow - 1); }

  void showEntries() {
    std::vector<std::string> lines;
    for (int k = 0; k < kPickRows; ++k) lines.push_back(entry(top_ + static_cast<size_t>(k)));
    window_cells::writeLines(screen_, runtime_.windows().top(), lines);
  }

  bool canMoveDown() const { return top_ + kPickRows < list_.size(); }
  bool canMoveUp() const { return top_ > 0; }

  void moveDown() {
    if (!canMoveDown()) return;
    ++top_;
    windowService(runtime_, {.operation = kWindowScrollUp, .line = entry(top_ + kPickRows - 1)});
  }
  void moveUp() {
    if (!canMoveUp()) return;
    --top_;
    windowService(runtime_, {.operation = kWindowScrollDown, .line = entry(top_)});
  }

  void showKeyLine() {
    const std::string line = "Browse  " + bar() + " ESC-end search " + bar() + " \x11\xd9-Paste " +
                             bar() + " PgDn " + bar() + " PgUp " + bar() + " \x18\x19 scroll " +
                             bar() + " ?-search " + bar();
    blankKeyLine();
    putText(screen_, 25, 1, line, brightAttribute(context_));
    keyLineLength_ = line.size();
  }
  void blankKeyLine() {
    putText(screen_, 25, 1, std::string(std::max<size_t>(keyLineLength_, 80), ' '),
            pairAttribute(context_, ColourPair::kNormal));
  }

  // --- Search ----------------------------------------------------------------------------

  // The picked entry, or nothing when the search is left for ordinary picking.
  std::optional<std::string> search() {
    const std::optional<std::string> text = typeSearchText();
    rewriteBarRow();
    if (!text) return std::nullopt;
    showSearchKeyLine();
    bool down = true;
    seek(*text, down, false);
    ActiveElements whileSearching = listElements();
    whileSearching.clickAreas.clear();  // Up and Down look for the next match
    for (;;) {
      const std::string key = waitWithElements(runtime_, whileSearching);
      if (key == key::kDown || key == "2" || key == key::kUp || key == "8") {
        down = key == key::kDown || key == "2";
        seek(*text, down, true);
      } else if (key == key::kEnter) {
        blankKeyLine();
        return underBar();
      } else if (key == key::kEsc || key == context_.ExitKey) {
        return std::nullopt;
      }
    }
  }

  // The text typed into the field of dots on the bar row, up to its first "."; nothing
  // when the typing is given up with Esc.
  std::optional<std::string> typeSearchText() {
    const int row = kPickWindow.top + kBarRow - 1;
    std::string typed;
    for (;;) {
      putText(screen_, row, kPickWindow.left,
              typed + std::string(static_cast<size_t>(kSearchFieldWidth) - typed.size(), '.'),
              pairAttribute(context_, ColourPair::kTitle));
      const std::string key = runtime_.keyboard().wait();
      if (key == key::kEnter || key == key::kTab) break;
      if (key == key::kEsc) return std::nullopt;
      if (key == key::kBackspace) {
        if (!typed.empty()) typed.pop_back();
      } else if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= ' ' &&
                 typed.size() < static_cast<size_t>(kSearchFieldWidth)) {
        typed += upperCase(key);
      }
    }
    return typed.substr(0, typed.find('.'));
  }

  void rewriteBarRow() {
    std::string line = underBar();
    line.resize(static_cast<size_t>(kPickWindow.right - kPickWindow.left + 1), ' ');
    putText(screen_, kPickWindow.top + kBarRow - 1, kPickWindow.left, line,
            pairAttribute(context_, ColourPair::kTitle));
    highlightWindowRow(runtime_, kBarRow);
  }

  void showSearchKeyLine() {
    blankKeyLine();
    const std::string active = "     Search active    ";
    const std::string rest = bar() + "   Scroll  \x18\x19   " + bar() + "   [Esc] exit   " + bar() +
                             "   \x11\xd9 Paste   " + bar();
    putText(screen_, 25, 1, active, blinkingBrightAttribute(context_));
    putText(screen_, 25, 1 + static_cast<int>(active.size()), rest,
            pairAttribute(context_, ColourPair::kNormal));
    keyLineLength_ = active.size() + rest.size();
  }

  // Moves the list a line at a time in the direction until an entry holding the text is
  // under the bar or the list can go no further (the letter case of the names on disk
  // does not count). `moveFirst`: the entry under the bar now does not count.
  void seek(const std::string& text, bool down, bool moveFirst) {
    for (bool first = true;; first = false) {
      if (!(first && moveFirst) && upperCase(underBar()).find(text) != std::string::npos) return;
      if (down ? !canMoveDown() : !canMoveUp()) return;
      if (down)
        moveDown();
      else
        moveUp();
      runtime_.presentIfDue();
    }
  }

  // --- Viewer ----------------------------------------------------------------------------

  // The window frame colours swapped while the viewer runs, given back however it ends.
  class SwappedFrameColours {
   public:
    explicit SwappedFrameColours(SharedContext& context)
        : context_(context), fg_(context.WindowFrameFg), bg_(context.WindowFrameBg) {
      std::swap(context_.WindowFrameFg, context_.WindowFrameBg);
    }
    ~SwappedFrameColours() {
      context_.WindowFrameFg = fg_;
      context_.WindowFrameBg = bg_;
    }
    SwappedFrameColours(const SwappedFrameColours&) = delete;
    SwappedFrameColours& operator=(const SwappedFrameColours&) = delete;

   private:
    SharedContext& context_;
    float fg_;
    float bg_;
  };

  void viewReport(const std::string& name) {
    const SwappedFrameColours swapped(context_);
    setColours(runtime_, ColourPair::kNormal);
    screen_.clear();
    openWindow(runtime_, kViewWindow);
    const uint8_t frame = pairAttribute(context_, ColourPair::kWindowFrame);
    putText(screen_, 1, 30, "<Disk Report Browse>", frame);
    putText(screen_, 25, 32, "<'ESC' to exit>", frame);
    ReportText text(runtime_.disk(), name);
    if (text.byteLength() < kShortestShownReport) return;
    widest_ = 0;
    showPage(text, true);
    ActiveElements reading;  // the page's first line; the wheel scrolls as Up and Down
    reading.focusRow = kViewWindow.top;
    reading.focusColumn = kViewWindow.left;
    reading.wheelUp = {key::kUp};
    reading.wheelDown = {key::kDown};
    for (;;) {
      const std::string key = waitWithElements(runtime_, reading);
      if (key == key::kEsc || key == context_.ExitKey) return;
      if (key == key::kDown) {
        lineDown(text);
      } else if (key == key::kUp) {
        lineUp();
      } else if (key == key::kPgDn) {
        for (int i = 0; i < kViewRows; ++i) lineDown(text);
      } else if (key == key::kPgUp) {
        for (int i = 0; i < kViewRows; ++i) lineUp();
      } else if (key == key::kRight) {
        if (column_ < kWidestColumn) ++column_;
      } else if (key == key::kTab) {
        if (column_ < kWidestColumn) column_ += kTabColumns;
      } else if (key == key::kLeft) {
        column_ = std::max(1, column_ - 1);
      } else if (key == key::kHome) {
        column_ = 1;
      } else if (key == key::kEnd) {
        column_ = endColumn();
      } else {
        continue;
      }
      showPage(text, false);
    }
  }

  // The column that puts the last character of the longest line of the first page in
  // the last column.
  int endColumn() const {
    const uint64_t column = widest_ > kViewColumns ? widest_ - (kViewColumns - 1) : 1;
    return static_cast<int>(std::min<uint64_t>(column, kWidestColumn));
  }

  void lineDown(ReportText& text) {
    if (text.lineOffset(firstLine_ + kViewRows)) ++firstLine_;
  }
  void lineUp() {
    if (firstLine_ > 1) --firstLine_;
  }

  // Lines firstLine_ to firstLine_ + 22 from the current column, each followed by a space;
  // only as much of a line is read as the screen shows. The first page also gives the
  // widest line, for End.
  void showPage(ReportText& text, bool opening) {
    std::vector<std::string> lines;
    const auto from = static_cast<size_t>(column_ - 1);
    const size_t keep = std::max(from + kViewColumns, opening ? kLongestForEnd : 0);
    for (int k = 0; k < kViewRows; ++k) {
      const std::optional<ReportText::Line> line =
          text.lineStart(firstLine_ + static_cast<uint64_t>(k), keep);
      if (!line) break;
      if (opening) widest_ = std::max(widest_, line->length);
      lines.push_back((from < line->text.size() ? line->text.substr(from, kViewColumns) : "") +
                      " ");
    }
    window_cells::writeLines(screen_, runtime_.windows().top(), lines);
  }

  // --- Printing --------------------------------------------------------------------------

  void printReport(const std::string& name) {
    ReportText text(runtime_.disk(), name);
    const ReportText::Line first = headingLine(text, 0);
    const ReportText::Line second = headingLine(text, first.next);
    if (first.length > kWideLine || second.length > kWideLine)
      printerWrite(runtime_, context_.PrinterCodes.substr(0, 3));
    printerWrite(runtime_, first.text + "\r\n");
    printerWrite(runtime_, second.text + "\r\n");
    if (text.byteLength() > kOnlyHeadingLines)
      for (std::optional<ReportText::Line> line = text.lineAt(second.next); line;
           line = text.lineAt(line->next))
        printerWrite(runtime_, line->text + "\r\n");
    printerWrite(runtime_, context_.PrinterCodes.size() > 3 ? context_.PrinterCodes.substr(3, 3)
                                                            : std::string());
  }

  // One of the first two lines; a report without it is read past its end (62).
  static ReportText::Line headingLine(ReportText& text, uint64_t offset) {
    std::optional<ReportText::Line> line = text.lineAt(offset);
    if (!line) throw Error(err::kInputPastEnd, "the report has fewer than two lines");
    return *line;
  }

  Runtime& runtime_;
  SharedContext& context_;
  Screen& screen_;
  int function_;
  std::vector<std::string> list_;
  size_t top_ = 0;  // index of the entry in the window's first row
  size_t keyLineLength_ = 0;
  uint64_t firstLine_ = 1;
  int column_ = 1;
  uint64_t widest_ = 0;
};

}  // namespace

void runKp0brrpt(Runtime& runtime) {
  runtime.beginProgram("KP0BRRPT", "4.1:012");
  ReportBrowser browser(runtime);
  browser.run();
}

}  // namespace kps
