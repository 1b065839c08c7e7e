/*
 * Changes letter case byte by byte, so a text keeps its length, and compares two texts by their
 * capitals.
 */
#include "platform/letter_case.h"

namespace kps {

std::string upperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = upperLetter(c);
  return upper;
}

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  // std::tolower is undefined for negative values other than EOF, which a plain char can hold,
  // hence the unsigned char.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upperLetter(a[i]) != upperLetter(b[i])) return false;
  return true;
}

}  // namespace kps
