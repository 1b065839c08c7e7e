#pragma once
// Whether a terminal type can run the full-screen front end, asked of the terminfo
// database without starting curses on the terminal.

#include <optional>
#include <string>

namespace kps {

// Why the terminal type `type` cannot be used, or nothing when it can.
std::optional<std::string> terminalTypeProblem(const std::string& type, int outputFd);

}  // namespace kps
