#pragma once
// The run log: every line an unattended program prints (and the error trap's screen) is
// also appended, with the date and time, to KPSRUN.LOG in the current directory, so that
// the morning shift can read what happened at night.

#include <string_view>

#include "frame/runtime.h"

namespace kps {

inline constexpr std::string_view kRunLogName = "KPSRUN.LOG";

// Appends "MM-DD-YYYY HH:MM:SS PROGRAM  line" to the run log. A run log that cannot be
// written does not stop the night's work: the line still stands on the screen.
void appendRunLog(Runtime& runtime, std::string_view line);

// Prints a progress line on the screen (then a new line) and appends it to the run log.
void printProgress(Runtime& runtime, std::string_view line);

}  // namespace kps
