/*
 * Draws the common screen furniture by moving the screen's cursor, setting its current attribute
 * and printing, with the colours read from the context at each call. The attribute is state shared
 * with the calling program, so the functions that print finish in the normal pair, whatever the
 * caller had set. startScreen builds on printTitleLine, and leaveToMainMenu on showWaitNotice.
 * showEntryError opens a window, blocks until Esc and closes the window again.
 */
#include "frame/screen_services.h"

#include <cmath>
#include <string>

#include "frame/key_wait.h"
#include "frame/output_format.h"
#include "frame/runtime.h"
#include "frame/screen_text.h"
#include "frame/window.h"
#include "platform/keys.h"

namespace kps {
namespace {

constexpr char kBar = glyph::kV;
constexpr std::string_view kWaitNotice = "\x11-WAIT-\x10";
constexpr WindowArea kEntryErrorWindow{12, 10, 17, 70};

// Rounds rather than truncates, so a stored 6.9999 gives colour 7 and not 6.
int colour(float value) {
  return static_cast<int>(std::lround(value));
}

// The screen column for a computed position, rounded; positions left of the screen
// start at column 1.
int columnAt(double position) {
  return std::max(1, static_cast<int>(roundToWhole(position)));
}

}  // namespace

uint8_t pairAttribute(const SharedContext& context, ColourPair pair) {
  switch (pair) {
    case ColourPair::kNormal:
      return attributeOf(colour(context.NormalFg), colour(context.NormalBg));
    case ColourPair::kTitle:
      return attributeOf(colour(context.TitleFg), colour(context.TitleBg));
    case ColourPair::kWindow:
      return attributeOf(colour(context.WindowFg), colour(context.WindowBg));
    case ColourPair::kWindowFrame:
      return attributeOf(colour(context.WindowFrameFg), colour(context.WindowFrameBg));
  }
  // Reached only by a value outside the four enumerators, which gets the normal pair.
  return attributeOf(colour(context.NormalFg), colour(context.NormalBg));
}

uint8_t brightAttribute(const SharedContext& context) {
  return attributeOf(colour(context.NormalFg) + 8, colour(context.NormalBg));
}

uint8_t blinkingBrightAttribute(const SharedContext& context) {
  // 24 is 8 for bright plus 16 for blinking: foreground 7 becomes 31.
  return attributeOf(colour(context.NormalFg) + 24, colour(context.NormalBg));
}

void setColours(Runtime& runtime, ColourPair pair) {
  runtime.screen().setAttribute(pairAttribute(runtime.context(), pair));
}

std::string centredTitle(std::string_view title) {
  double padding = roundToWhole(39 - static_cast<double>(title.size()) / 2);
  // A title of 10 characters gets 39 - 5 = 34 spaces a side, 78 characters in all. From 80
  // characters up the padding is negative and must not reach the cast, as converting it to size_t
  // is undefined.
  std::string spaces(padding > 0 ? static_cast<size_t>(padding) : 0, ' ');
  std::string line = spaces + std::string(title) + spaces;
  line.resize(std::min<size_t>(line.size(), Screen::kColumns));
  return line;
}

void printTitleLine(Runtime& runtime, std::string_view title) {
  Screen& screen = runtime.screen();
  setColours(runtime, ColourPair::kTitle);
  printAt(screen, 1, 1, centredTitle(title));
  setColours(runtime, ColourPair::kNormal);
  screen.locate(2, 1);
}

void startScreen(Runtime& runtime, std::string_view title) {
  setColours(runtime, ColourPair::kNormal);
  runtime.screen().clear();
  printTitleLine(runtime, title);
}

void showWaitNotice(Runtime& runtime) {
  Screen& screen = runtime.screen();
  screen.setAttribute(blinkingBrightAttribute(runtime.context()));
  printAt(screen, 25, 2, kWaitNotice);
  setColours(runtime, ColourPair::kNormal);
}

void leaveToMainMenu(Runtime& runtime) {
  Screen& screen = runtime.screen();
  screen.setAttribute(brightAttribute(runtime.context()));
  // The box goes first because its eight spaces cover columns 2-9, exactly where the
  // eight-character notice is then printed; the other order would blank the notice.
  printAt(screen, 25, 1, std::string(1, kBar) + std::string(8, ' ') + kBar);
  showWaitNotice(runtime);
  setColours(runtime, ColourPair::kNormal);
  runtime.handOver("KP0000");
}

void showEntryError(Runtime& runtime, std::string_view message, std::string_view fieldText) {
  std::string shown = message.empty() ? std::string("Invalid selection") : std::string(message);
  Screen& screen = runtime.screen();

  openWindow(runtime, kEntryErrorWindow);
  windowService(runtime, WindowRequest{.operation = kWindowClear});
  // The box's own lines are in the normal colours, whatever the caller had set.
  setColours(runtime, ColourPair::kNormal);
  // The fixed text around fieldText is 22 characters, so 58 is 80 - 22: an 8-character field text
  // starts the line at column 25 and ends it at column 54.
  const int firstColumn = columnAt((58 - static_cast<double>(fieldText.size())) / 2);
  printAt(screen, 13, firstColumn, "Data entry error [ " + std::string(fieldText) + " ] ");
  printAt(screen, 15, 30, "Press [Esc] to return");
  screen.setAttribute(brightAttribute(runtime.context()));
  printAt(screen, 14, columnAt((80 - static_cast<double>(shown.size())) * 0.5), shown);

  Speaker& speaker = runtime.speaker();
  speaker.tone(500, 1);
  for (int i = 0; i < 3; ++i) {
    speaker.tone(700, 1);
    speaker.tone(900, 1);
  }

  while (waitAtMessage(runtime, 13, firstColumn) != key::kEsc) {
  }
  setColours(runtime, ColourPair::kNormal);
  closeWindow(runtime);
}

}  // namespace kps
