/*
 * Writes the recorded tones as text, one line per entry, giving each number the shortest decimal
 * form that reads back as the same double.
 */
#include "platform/speaker.h"

#include <charconv>

namespace kps {
namespace {

std::string shortest(double value) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace

std::string Speaker::logText() const {
  std::string text;
  for (const Tone& t : log_) {
    if (t.beep)
      text += "beep\n";
    else
      text += shortest(t.hertz) + " " + shortest(t.ticks) + "\n";
  }
  return text;
}

}  // namespace kps
