#pragma once
// The command line of kps-office's commands: options with a value ("--db CONNINFO") and a
// few words in place.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kps {

// The value after `name` in the arguments; nothing when it is not given.
std::optional<std::string> optionValue(const std::vector<std::string>& args, std::string_view name);

// Empty when every argument is a known option with its value or one of `positional`
// words; otherwise what is wrong (`missing` when words are missing).
std::string unknownArgument(const std::vector<std::string>& args,
                            std::initializer_list<std::string_view> known, size_t positional,
                            std::string_view missing = "missing the store number");

}  // namespace kps
