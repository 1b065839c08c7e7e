#pragma once
// The shared look of the interactive programs: the four colour pairs of the context, the
// title line on row 1, the blinking "-WAIT-" notice shown while control passes on, the
// leave-to-main-menu sequence, and the data-entry error box with its tune.
//
// Colours come from the context (NormalFg ... WindowFrameBg); a foreground above 15
// blinks, bright text is foreground + 8 and blinking bright text foreground + 24. Output
// goes through the screen's cursor and current colours, as the programs' own printing
// does.

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/context.h"

namespace kps {

class Runtime;

enum class ColourPair {
  kNormal = 1,       // NormalFg, NormalBg: normal text
  kTitle = 2,        // TitleFg, TitleBg: title line, highlight bar, input fields
  kWindow = 3,       // WindowFg, WindowBg
  kWindowFrame = 4,  // WindowFrameFg, WindowFrameBg
};

// The attribute byte of a colour pair of the context.
uint8_t pairAttribute(const SharedContext& context, ColourPair pair);
// (NormalFg + 8, NormalBg): bright normal text.
uint8_t brightAttribute(const SharedContext& context);
// (NormalFg + 24, NormalBg): blinking bright normal text.
uint8_t blinkingBrightAttribute(const SharedContext& context);
// Makes a pair the screen's current colours (the old COLOR statement).
void setColours(Runtime& runtime, ColourPair pair);

// A title centred as the title line has it: padded on each side with
// n = round(39 - length / 2) spaces (none when n < 0), cut to the 80 columns of a row.
std::string centredTitle(std::string_view title);
// Row 1 in the title colours: the centred title, then the colours back to pair 1. The
// cursor is left at row 2, column 1.
void printTitleLine(Runtime& runtime, std::string_view title);
// A program's first screen: the screen cleared in pair 1, then the title line.
void startScreen(Runtime& runtime, std::string_view title);

// Row 25, column 2: byte 17, "-WAIT-", byte 16 in blinking bright colours, then pair 1.
// Shown just before a program hands control on.
void showWaitNotice(Runtime& runtime);

// Leaves the program for the main menu: row 25 columns 1-10 get bar, eight spaces, bar
// (byte 179) in bright colours, the wait notice goes between them, colours back to pair 1,
// and control passes to KP0000 (the program's files close as it unwinds). Never returns.
[[noreturn]] void leaveToMainMenu(Runtime& runtime);

// The data-entry error box: a window over interior rows 12-17, columns 10-70 with
// "Data entry error [ " + fieldText + " ] " on row 13, the message (empty: "Invalid
// selection") centred on row 14 in bright colours and "Press [Esc] to return" on row 15;
// the tune 500 Hz, then 700 and 900 Hz three times, one clock tick each; then it waits
// for Esc (other keys are ignored), sets pair 1 and closes the window.
void showEntryError(Runtime& runtime, std::string_view message, std::string_view fieldText);

}  // namespace kps
