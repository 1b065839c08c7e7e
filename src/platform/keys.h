#pragma once
// Keys as the programs read them: one byte for an ordinary key, or byte 0 followed by the
// scan code for function, cursor and editing keys.

#include <string>

namespace kps::key {

inline std::string extended(char scanCode) {
  return std::string(1, '\0') + scanCode;
}

inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1b";
inline const std::string kTab = "\t";
inline const std::string kBackspace = "\b";
inline const std::string kUp = extended(72);
inline const std::string kDown = extended(80);
inline const std::string kLeft = extended(75);
inline const std::string kRight = extended(77);
inline const std::string kPgUp = extended(73);
inline const std::string kPgDn = extended(81);
inline const std::string kHome = extended(71);
inline const std::string kEnd = extended(79);
inline const std::string kIns = extended(82);
inline const std::string kDel = extended(83);
// F1 is scan code 59 ... F10 is 68.
inline std::string function(int n) {
  return extended(static_cast<char>(58 + n));
}
inline const std::string kF1 = function(1);

}  // namespace kps::key
