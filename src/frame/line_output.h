#pragma once
// Writing one line of text straight into the screen cells: characters only, so the line
// keeps the colours already on the screen. Used where a whole line is rewritten at every
// key (the line editor) and must not disturb the attributes around it.

#include <cstddef>
#include <string_view>

#include "platform/screen.h"

namespace kps {

// Writes `width` characters at row, column (1-based) onwards: those of `text` from
// position `start` (0-based), then spaces when the text ends first. Attribute bytes stay
// as they are; a width of 0 or less writes nothing; cells off the screen are skipped.
void putLineCharacters(Screen& screen, int row, int column, std::string_view text, size_t start,
                       int width);

}  // namespace kps
