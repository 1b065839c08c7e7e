#pragma once
// What the two financial editors show alike: the amount column of their lists and the
// notice on line 23 while a definition file is being created.

#include <functional>
#include <string>
#include <string_view>

#include "frame/record_file.h"

namespace kps {

class Runtime;

// An amount in the lists' nine characters: six integer places, a point, two decimals,
// right-aligned. The value keeps three decimals (the rest is dropped) and is then rounded
// half away from zero to two; a value below 1 shows no digit before the point; an integer
// part (with its sign) longer than six places shows only its last six characters.
std::string amountText(double value);

// Opens a store file with `open`; when the file holds no record yet, `notice` stands on
// line 23, column 1 in bright normal colours while `open` creates it, and the line is
// blanked with `blankWidth` spaces afterwards.
RecordFile openWithCreationNotice(Runtime& runtime, const std::string& dosName, size_t recordLength,
                                  std::string_view notice, size_t blankWidth,
                                  const std::function<RecordFile()>& open);

}  // namespace kps
