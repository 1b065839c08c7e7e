#pragma once
// The window service: pop-up windows with a double-line frame, drawn straight into the
// screen's cells and stacked up to nine deep, each keeping the cells under it so that
// closing it puts the screen back exactly as it was.
//
// A program fills a WindowRequest (the operation number and the fields that operation
// reads) and calls windowService(). The service comes in two versions that differ only
// in what they offer: kBasic has operations 1-8; kTitled also has 9-11 and prints the
// titles of a window being opened. Everything else is the same.
//
// The stack belongs to the running program (Runtime::windows()) and starts empty. With no
// window open (level 0) every operation but open does nothing; an operation number that
// the version does not have does nothing. Opening a tenth window does nothing (the level
// stays 9, so the next close closes the ninth). Coordinates are not checked: cells off
// the screen are never written (Screen ignores them), and a window too small for a frame
// is drawn as far as it goes.
//
// Attributes: at open, the frame is drawn in the frame attribute and the interior cleared
// in the text attribute, both from the context:
//   text = pair 1 (NormalFg, NormalBg), frame = pair 2 (TitleFg, TitleBg);
//   when WindowFrameFg + WindowFrameBg > 0: text = pair 3, frame = pair 4;
//   when WindowFrameFg < 0: frame attribute 0.
// After the open the level keeps text = pair 1 and frame = pair 2 whatever was drawn:
// clear, highlight, unhighlight and the own-frame redraw use those two.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"

namespace kps {

class Runtime;

struct WindowLevel {
  int row = 0;     // frame row R (top-left corner of the frame)
  int column = 0;  // frame column C
  int height = 0;  // H, frame included
  int width = 0;   // W, frame included
  uint8_t textAttr = 0;
  uint8_t frameAttr = 0;
  std::vector<Cell> saved;  // the H x W cells under the window, row by row
  // The cursor as it was at the open, given back at the close.
  bool cursorVisible = true;
  int cursorStart = 0;
  int cursorEnd = 0;
};

class WindowStack {
 public:
  static constexpr int kMaxLevels = 9;
  int level() const { return level_; }
  WindowLevel& top() { return levels_[static_cast<size_t>(level_)]; }
  WindowLevel& at(int level) { return levels_[static_cast<size_t>(level)]; }
  void push() { ++level_; }
  void pop() {
    if (level_ > 0) --level_;
  }
  void setLevel(int level) { level_ = level; }

 private:
  int level_ = 0;
  std::array<WindowLevel, kMaxLevels + 1> levels_{};
};

// kBasic: operations 1-8, no titles. kTitled: operations 1-11 and titles at open.
enum class WindowServiceVersion { kBasic, kTitled };

enum WindowOp : int {
  kWindowOpen = 1,          // push a level, save the cells under it, frame, titles, clear
  kWindowClear = 2,         // interior to spaces in the level's text attribute
  kWindowWriteLines = 3,    // context MenuLines(1), (2), ... into interior rows 1, 2, ...
  kWindowClose = 4,         // put the saved cells back, pop the level
  kWindowScrollUp = 5,      // interior characters up one row, `line` into the bottom row
  kWindowScrollDown = 6,    // interior characters down one row, `line` into the top row
  kWindowHighlight = 7,     // interior row `row` gets the frame attribute (attributes only)
  kWindowUnhighlight = 8,   // interior row `row` gets the text attribute (attributes only)
  kWindowBrightFrame = 9,   // kTitled only: frame redrawn in (NormalFg + 8, NormalBg)
  kWindowNormalFrame = 10,  // kTitled only: frame redrawn in (NormalFg, NormalBg)
  kWindowOwnFrame = 11,     // kTitled only: frame redrawn in the level's frame attribute
};

// The fields a request carries; each operation reads only its own.
struct WindowRequest {
  int operation = 0;
  // Open: the interior rectangle (1-based, inclusive); the frame lies one row and one
  // column outside it, so R = top - 1, C = left - 1, H = bottom - top + 3,
  // W = right - left + 3.
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  // Open, kTitled only: titles centred on the top and bottom frame rows (empty = none),
  // each starting at column left + round((right - left - length) / 2), in pair 2. The
  // open then sets the screen's colours to pair 1 (kTitled only).
  std::string topTitle{};
  std::string bottomTitle{};
  // Highlight, unhighlight: the interior row (1 = first interior row).
  int row = 0;
  // Scroll up, scroll down: the text line written into the row that comes free.
  std::string line{};
};

// Carries out one request on the running program's window stack and screen.
void windowService(Runtime& runtime, const WindowRequest& request,
                   WindowServiceVersion version = WindowServiceVersion::kBasic);

// The interior rectangle of a window as a program names it (1-based, inclusive).
struct WindowArea {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
};

// Shorthands for the requests every caller makes (same service, same rules).
void openWindow(Runtime& runtime, int top, int left, int bottom, int right,
                WindowServiceVersion version = WindowServiceVersion::kBasic,
                std::string topTitle = {}, std::string bottomTitle = {});
inline void openWindow(Runtime& runtime, const WindowArea& area) {
  openWindow(runtime, area.top, area.left, area.bottom, area.right);
}
void closeWindow(Runtime& runtime);
void highlightWindowRow(Runtime& runtime, int row);
void unhighlightWindowRow(Runtime& runtime, int row);

// The low-level functions, on one level's R, C, H, W. They write cells only inside the
// level's rectangle (and never off the screen).
namespace window_cells {
// Copies the H x W cells at (R, C) into level.saved, characters and attributes.
void save(const Screen& screen, WindowLevel& level);
// Puts level.saved back into the H x W cells at (R, C).
void restore(Screen& screen, const WindowLevel& level);
// Double-line frame (code page 437) in `attr`: top C9h, W - 2 x CDh, BBh; middle rows BAh
// in the first and last column; bottom C8h, W - 2 x CDh, BCh.
void drawFrame(Screen& screen, const WindowLevel& level, uint8_t attr);
// Spaces in level.textAttr over the (H - 2) x (W - 2) interior.
void clearInterior(Screen& screen, const WindowLevel& level);
// Entry i of `lines` (0-based) into interior row i + 1, for every interior row: its first
// W - 2 characters, the rest of the row spaces; a missing entry counts as empty. Character
// bytes only, attributes stay. An empty entry leaves the row's last interior cell as it
// was and blanks the others.
void writeLines(Screen& screen, const WindowLevel& level, std::span<const std::string> lines);
// Interior characters of rows 2 .. H - 2 one row up, then `line` into the bottom interior
// row as writeLines() does (an empty line keeps that row's last cell).
void scrollUp(Screen& screen, const WindowLevel& level, std::string_view line);
// Interior characters of rows 1 .. H - 3 one row down, then `line` into the top interior
// row (an empty line keeps that row's last cell).
void scrollDown(Screen& screen, const WindowLevel& level, std::string_view line);
// Every interior cell of interior row k (screen row R + k) gets `attr`; characters stay.
void paintRow(Screen& screen, const WindowLevel& level, int k, uint8_t attr);
}  // namespace window_cells

}  // namespace kps
