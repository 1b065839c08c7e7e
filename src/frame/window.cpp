/*
 * Draws framed text windows straight into the screen's cells and keeps what they covered on the
 * runtime's window stack. Requests enter through windowService, which opens a new level or applies
 * the operation to the top one; the small functions at the end only build such requests. Opening
 * saves the cells and cursor before drawing, and closing puts them back, so windows must be closed
 * in the reverse order of opening. Rows inside a window count from 1, with row 0 being the top
 * frame.
 */
#include "frame/window.h"

#include <algorithm>

#include "frame/output_format.h"
#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "frame/screen_text.h"

namespace kps {
namespace {

constexpr auto kTopLeft = static_cast<uint8_t>(glyph::kDoubleTopLeft);
constexpr auto kTopRight = static_cast<uint8_t>(glyph::kDoubleTopRight);
constexpr auto kBottomLeft = static_cast<uint8_t>(glyph::kDoubleBottomLeft);
constexpr auto kBottomRight = static_cast<uint8_t>(glyph::kDoubleBottomRight);
constexpr auto kHorizontal = static_cast<uint8_t>(glyph::kDoubleH);
constexpr auto kVertical = static_cast<uint8_t>(glyph::kDoubleV);

// No caller opens a window larger than the screen; this only bounds the save buffer of
// a request gone wrong.
constexpr int kMaxExtent = 1000;

// Height and width include the frame, so this is negative for an extent below 2, and loops from 1
// up to it then do nothing.
int interiorRows(const WindowLevel& level) {
  return level.height - 2;
}
int interiorColumns(const WindowLevel& level) {
  return level.width - 2;
}

// Writes the characters of one interior row (1-based): the text cut to the interior width
// and padded with spaces. An empty text keeps the row's last cell, as the old routine did.
void writeInteriorRow(Screen& screen, const WindowLevel& level, int k, std::string_view text) {
  int width = interiorColumns(level);
  // With an interior of 10 columns, "ABC" writes three letters and seven spaces, while an empty
  // text writes nine spaces and leaves column 10 alone.
  int written = text.empty() ? width - 1 : width;
  for (int i = 0; i < written; ++i) {
    uint8_t ch = i < static_cast<int>(text.size())
                     ? static_cast<uint8_t>(text[static_cast<size_t>(i)])
                     : uint8_t{' '};
    screen.setChar(level.row + k, level.column + 1 + i, ch);
  }
}

// Moves characters without their attributes, so a highlight stays on its row while the text
// scrolls through it.
void copyInteriorRowCharacters(Screen& screen, const WindowLevel& level, int fromK, int toK) {
  for (int i = 1; i <= interiorColumns(level); ++i)
    screen.setChar(level.row + toK, level.column + i,
                   screen.at(level.row + fromK, level.column + i).ch);
}

// Cells written directly, cut at the right edge of the screen (never wrapped).
void putText(Screen& screen, int row, int column, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i)
    screen.setCell(row, column + static_cast<int>(i), Cell{static_cast<uint8_t>(text[i]), attr});
}

void printTitles(Runtime& runtime, const WindowRequest& request, const WindowLevel& level) {
  uint8_t titleAttr = pairAttribute(runtime.context(), ColourPair::kTitle);
  auto startColumn = [&](const std::string& title) {
    // Left 10, right 30 and a title of 8 characters give (20 - 8) / 2 = 6, so it starts in column
    // 16. The size is made a double first because unsigned arithmetic would wrap for a title
    // longer than the span; here the offset just becomes negative and the title starts further
    // left.
    double offset = (request.right - request.left - static_cast<double>(title.size())) / 2;
    return request.left + static_cast<int>(roundToWhole(offset));
  };
  if (!request.topTitle.empty())
    putText(runtime.screen(), level.row, startColumn(request.topTitle), request.topTitle,
            titleAttr);
  if (!request.bottomTitle.empty())
    putText(runtime.screen(), level.row + level.height - 1, startColumn(request.bottomTitle),
            request.bottomTitle, titleAttr);
  // The titles were drawn with an explicit attribute; this sets the colours for later output, even
  // when both titles are empty.
  setColours(runtime, ColourPair::kNormal);
}

void open(Runtime& runtime, const WindowRequest& request, WindowServiceVersion version) {
  WindowStack& stack = runtime.windows();
  stack.push();
  // An open beyond the limit draws and saves nothing; the level is set back and the windows
  // already there stay as they are.
  if (stack.level() > WindowStack::kMaxLevels) {
    stack.setLevel(WindowStack::kMaxLevels);
    return;
  }
  WindowLevel& level = stack.top();
  // The request gives the interior, and the frame lies one cell outside it. Top 5 and bottom 10
  // give row 4 and height 8: frame rows 4 and 11 around six text rows. The lower clamp keeps a
  // reversed request from becoming a huge size when save converts it to size_t.
  level.row = request.top - 1;
  level.column = request.left - 1;
  level.height = std::clamp(request.bottom - request.top + 3, 0, kMaxExtent);
  level.width = std::clamp(request.right - request.left + 3, 0, kMaxExtent);

  const SharedContext& context = runtime.context();
  level.textAttr = pairAttribute(context, ColourPair::kNormal);
  level.frameAttr = pairAttribute(context, ColourPair::kTitle);
  // The window's own colours apply only when the two frame values add up to more than 0; otherwise
  // the normal and title pairs stay.
  if (context.WindowFrameFg + context.WindowFrameBg > 0) {
    level.textAttr = pairAttribute(context, ColourPair::kWindow);
    level.frameAttr = pairAttribute(context, ColourPair::kWindowFrame);
  }
  // Tested last because it overrides either choice above: with foreground -1 and background 2 the
  // text takes the window pair, but the frame gets attribute 0.
  if (context.WindowFrameFg < 0) level.frameAttr = 0;

  Screen& screen = runtime.screen();
  // Must come before any drawing, or close would put back the window itself instead of what it
  // covered.
  window_cells::save(screen, level);
  level.cursorVisible = screen.cursorVisible();
  level.cursorStart = screen.cursorStartLine();
  level.cursorEnd = screen.cursorEndLine();
  window_cells::drawFrame(screen, level, level.frameAttr);
  // Titles lie on the frame rows, so they follow the frame; a later redraw of the frame replaces
  // them with border cells.
  if (version == WindowServiceVersion::kTitled) printTitles(runtime, request, level);
  window_cells::clearInterior(screen, level);

  // Later requests (clear, highlight, unhighlight, own frame) use the normal and title
  // colours, whatever the window was drawn in.
  level.textAttr = pairAttribute(context, ColourPair::kNormal);
  level.frameAttr = pairAttribute(context, ColourPair::kTitle);
}

// Needs an open level, which windowService checks. The pop comes last because the saved cells and
// cursor are read from the top level.
void close(Runtime& runtime) {
  Screen& screen = runtime.screen();
  const WindowLevel& level = runtime.windows().top();
  window_cells::restore(screen, level);
  screen.setCursorVisible(level.cursorVisible);
  screen.setCursorShape(level.cursorStart, level.cursorEnd);
  runtime.windows().pop();
}

bool isTitledOnly(int operation) {
  return operation == kWindowBrightFrame || operation == kWindowNormalFrame ||
         operation == kWindowOwnFrame;
}

}  // namespace

namespace window_cells {

// Stores the area row by row, frame included; restore relies on the same order.
void save(const Screen& screen, WindowLevel& level) {
  level.saved.assign(static_cast<size_t>(level.height) * static_cast<size_t>(level.width), Cell{});
  size_t i = 0;
  for (int r = 0; r < level.height; ++r)
    for (int c = 0; c < level.width; ++c)
      level.saved[i++] = screen.at(level.row + r, level.column + c);
}

void restore(Screen& screen, const WindowLevel& level) {
  size_t i = 0;
  for (int r = 0; r < level.height; ++r)
    for (int c = 0; c < level.width; ++c) {
      // Stops at the end of the saved cells, so an area larger than its save is restored only in
      // part.
      if (i >= level.saved.size()) return;
      screen.setCell(level.row + r, level.column + c, level.saved[i++]);
    }
}

void drawFrame(Screen& screen, const WindowLevel& level, uint8_t attr) {
  // An extent of 0 has no corner cells to draw.
  if (level.height < 1 || level.width < 1) return;
  int top = level.row;
  int bottom = level.row + level.height - 1;
  int left = level.column;
  int right = level.column + level.width - 1;
  auto horizontal = [&](int row, uint8_t first, uint8_t last) {
    screen.setCell(row, left, Cell{first, attr});
    for (int c = left + 1; c < right; ++c) screen.setCell(row, c, Cell{kHorizontal, attr});
    screen.setCell(row, right, Cell{last, attr});
  };
  horizontal(top, kTopLeft, kTopRight);
  for (int r = top + 1; r < bottom; ++r) {
    screen.setCell(r, left, Cell{kVertical, attr});
    screen.setCell(r, right, Cell{kVertical, attr});
  }
  // A window one row high has only its top edge; drawing the bottom too would overwrite it with
  // the lower corners.
  if (bottom > top) horizontal(bottom, kBottomLeft, kBottomRight);
}

// Sets attributes as well as characters, so clearing also removes a row highlight.
void clearInterior(Screen& screen, const WindowLevel& level) {
  for (int k = 1; k <= interiorRows(level); ++k)
    for (int i = 1; i <= interiorColumns(level); ++i)
      screen.setCell(level.row + k, level.column + i, Cell{' ', level.textAttr});
}

void writeLines(Screen& screen, const WindowLevel& level, std::span<const std::string> lines) {
  for (int k = 1; k <= interiorRows(level); ++k) {
    size_t entry = static_cast<size_t>(k - 1);
    // Rows past the end of the list are written as empty text, which blanks them except for their
    // last cell; lines beyond the last row are ignored.
    writeInteriorRow(screen, level, k, entry < lines.size() ? lines[entry] : std::string_view{});
  }
}

void scrollUp(Screen& screen, const WindowLevel& level, std::string_view line) {
  int rows = interiorRows(level);
  if (rows < 1) return;
  // Runs downwards so that each row is read before it is overwritten: with four rows, 2 goes to 1,
  // 3 to 2 and 4 to 3, then row 4 takes the new line.
  for (int k = 2; k <= rows; ++k) copyInteriorRowCharacters(screen, level, k, k - 1);
  writeInteriorRow(screen, level, rows, line);
}

void scrollDown(Screen& screen, const WindowLevel& level, std::string_view line) {
  int rows = interiorRows(level);
  if (rows < 1) return;
  // Runs upwards for the same reason; starting from row 1 would copy its text into every row
  // below.
  for (int k = rows - 1; k >= 1; --k) copyInteriorRowCharacters(screen, level, k, k + 1);
  writeInteriorRow(screen, level, 1, line);
}

// The row is not checked against the interior: 0 would colour part of the top frame, so callers
// pass 1 to the number of text rows.
void paintRow(Screen& screen, const WindowLevel& level, int k, uint8_t attr) {
  for (int i = 1; i <= interiorColumns(level); ++i)
    screen.setAttr(level.row + k, level.column + i, attr);
}

}  // namespace window_cells

void windowService(Runtime& runtime, const WindowRequest& request, WindowServiceVersion version) {
  if (request.operation == kWindowOpen) {
    open(runtime, request, version);
    return;
  }
  WindowStack& stack = runtime.windows();
  // With no window open there is no top level to work on, so everything except an open is ignored.
  if (stack.level() == 0) return;
  if (isTitledOnly(request.operation) && version != WindowServiceVersion::kTitled) return;
  Screen& screen = runtime.screen();
  WindowLevel& level = stack.top();
  const SharedContext& context = runtime.context();
  switch (request.operation) {
    case kWindowClear:
      window_cells::clearInterior(screen, level);
      break;
    case kWindowWriteLines:
      // Entry 0 of MenuLines is skipped, so text row 1 shows MenuLines[1].
      window_cells::writeLines(screen, level,
                               std::span<const std::string>(context.MenuLines).subspan(1));
      break;
    case kWindowClose:
      close(runtime);
      break;
    case kWindowScrollUp:
      window_cells::scrollUp(screen, level, request.line);
      break;
    case kWindowScrollDown:
      window_cells::scrollDown(screen, level, request.line);
      break;
    case kWindowHighlight:
      // After an open, frameAttr holds the title colours and textAttr the normal ones, so a
      // highlight looks the same whatever colours the window was drawn in.
      window_cells::paintRow(screen, level, request.row, level.frameAttr);
      break;
    case kWindowUnhighlight:
      window_cells::paintRow(screen, level, request.row, level.textAttr);
      break;
    case kWindowBrightFrame:
      window_cells::drawFrame(screen, level, brightAttribute(context));
      break;
    case kWindowNormalFrame:
      window_cells::drawFrame(screen, level, pairAttribute(context, ColourPair::kNormal));
      break;
    case kWindowOwnFrame:
      window_cells::drawFrame(screen, level, level.frameAttr);
      break;
    default:
      break;
  }
}

// The coordinates bound the text area, not the frame, and the titles are drawn only for the
// kTitled version.
void openWindow(Runtime& runtime, int top, int left, int bottom, int right,
                WindowServiceVersion version, std::string topTitle, std::string bottomTitle) {
  WindowRequest request;
  request.operation = kWindowOpen;
  request.top = top;
  request.left = left;
  request.bottom = bottom;
  request.right = right;
  request.topTitle = std::move(topTitle);
  request.bottomTitle = std::move(bottomTitle);
  windowService(runtime, request, version);
}

void closeWindow(Runtime& runtime) {
  // Closing is not limited to one version, so none needs to be passed, whichever version opened
  // the window.
  windowService(runtime, WindowRequest{.operation = kWindowClose});
}

void highlightWindowRow(Runtime& runtime, int row) {
  windowService(runtime, WindowRequest{.operation = kWindowHighlight, .row = row});
}

void unhighlightWindowRow(Runtime& runtime, int row) {
  windowService(runtime, WindowRequest{.operation = kWindowUnhighlight, .row = row});
}

}  // namespace kps
