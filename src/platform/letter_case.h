#pragma once
// Letter case as the disk operating system knew it: names are the same in capitals and
// small letters. The one place the suite's case rules are written, for every layer.

#include <cctype>
#include <string>
#include <string_view>

namespace kps {

inline char upperLetter(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Text with the letters a-z as capitals (names compared as the disk operating system does).
std::string upperCase(std::string_view text);
// Text with the letters A-Z as small letters (settings' names, key names).
std::string lowerCase(std::string_view text);
// The same text in any letter case.
bool equalIgnoringCase(std::string_view a, std::string_view b);

}  // namespace kps
