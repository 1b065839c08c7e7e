/*
 * Goes cell by cell, taking a space for positions past the text: "ABC" from 2, width 3, gives "C"
 * and two spaces.
 */
#include "frame/line_output.h"

namespace kps {

void putLineCharacters(Screen& screen, int row, int column, std::string_view text, size_t start,
                       int width) {
  for (int i = 0; i < width; ++i) {
    size_t position = start + static_cast<size_t>(i);
    uint8_t ch = position < text.size() ? static_cast<uint8_t>(text[position]) : uint8_t{' '};
    screen.setChar(row, column + i, ch);
  }
}

}  // namespace kps
