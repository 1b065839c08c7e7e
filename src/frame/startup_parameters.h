#pragma once
// The start-up command line: the options, found anywhere in it in the letter case shown,
// and the parameter list after "/P" up to the end of the line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kps {

inline constexpr size_t kMaxStartupParameters = 10;

struct StartupCommand {
  bool suiteTitle = false;     // "/KPS": report headings carry the suite title
  bool monochrome = false;     // "/MONO": monochrome colour values on any adapter
  bool customColours = false;  // "/CU": colour pairs from the system parameter file
  bool decode = false;         // "/DECODE": start the nightly decode queue
  // Parameters 1, 2, ...; always at least one (an empty one without "/P").
  std::vector<std::string> parameters;

  // Parameter n (from 1), empty when the list is shorter.
  const std::string& parameter(size_t n) const;
};

StartupCommand parseStartupCommand(std::string_view commandLine);

// Splits at every comma outside double quotes, then turns each double quote into a space
// (so a quoted parameter keeps its commas and starts and ends with a space). An empty
// text is one empty parameter.
std::vector<std::string> splitParameterList(std::string_view text);

}  // namespace kps
