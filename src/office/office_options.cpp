/*
 * Plain searches over the argument list: a command asks optionValue for each value and
 * unknownArgument whether anything is left over or lacking.
 */
#include "office/office_options.h"

namespace kps {

std::optional<std::string> optionValue(const std::vector<std::string>& args,
                                       std::string_view name) {
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == name) return args[i + 1];
  return std::nullopt;
}

std::string unknownArgument(const std::vector<std::string>& args,
                            std::initializer_list<std::string_view> known, size_t positional,
                            std::string_view missing) {
  size_t seen = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    bool isKnown = false;
    for (std::string_view name : known) isKnown = isKnown || args[i] == name;
    if (isKnown) {
      // The value is stepped over unread, so it may begin with a dash; with --db as the last
      // argument there is none to step over.
      if (++i >= args.size()) return args[i - 1] + " needs a value";
    } else if (args[i].rfind("-", 0) == 0 || ++seen > positional) {
      return "unexpected '" + args[i] + "'";
    }
  }
  return seen == positional ? std::string() : std::string(missing);
}

}  // namespace kps
