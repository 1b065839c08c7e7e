#pragma once
// The file chooser: a list of file names shown as pages of 20 in a small window, one name
// picked with the arrow keys or a new name typed. The caller lists the names (the
// directory listing) and says where the chooser goes:
//
//   placement  0: row offset 0, column offset 0    1: 0, 30
//              2: 14, 0                            3: 14, 30   (any other number: 0)
//
// With offsets R, C: the window's interior spans (2 + R, 2 + C) to (8 + R, 44 + C); the
// page line ("<Page n of m>" between bytes 17 and 16) is on the frame at (1 + R, 15 + C)
// and the hint "Use arrow keys to select or enter file name" at (9 + R, 2 + C), both in
// the title colours. Slot s (1-20) lies at row 3 + R + (s - 1) div 4, column
// 4 + C + 10 x ((s - 1) mod 4): the name without its extension, cut or padded to 9,
// the current slot in the title colours.
//
// Keys: Up/"8", Down/"2", Left/"4", Right/"6" move between the slots in use and on to
// the previous or next page (Up starts the previous page at slot 17, Left at slot 20);
// PgDn/"3" and PgUp/"9" turn the page; Enter chooses the current name; the exit key
// leaves; a key from "A" (65) to "z" (122) starts a new name: "New file : " at
// (8 + R, 4 + C) with an 8-character field of ".", the key being its first character.
// The exit key or backing out of the empty field puts the highlight back.
//
// Every name of the list is shown, however many there are.

#include <string>
#include <vector>

namespace kps {

class Runtime;

struct ChooserResult {
  std::string name;      // without extension, or the text typed
  bool exitKey = false;  // the user left (or chose from an empty list)
};

ChooserResult chooseFile(Runtime& runtime, const std::vector<std::string>& names, int placement);

// The page line's text: byte 17, "Page", page, "of", count, byte 16, each number with a
// space before and after it.
std::string chooserPageLine(int page, int pageCount);

}  // namespace kps
