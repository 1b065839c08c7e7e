/*
 * Recognises each option by a plain search of the whole command line and cuts the parameter list
 * from the text after the first "/P".
 */
#include "frame/startup_parameters.h"

namespace kps {

const std::string& StartupCommand::parameter(size_t n) const {
  static const std::string kEmpty;
  // Parameter 0 is out of range like one past the end; the empty string is static so that the
  // returned reference stays valid.
  return n >= 1 && n <= parameters.size() ? parameters[n - 1] : kEmpty;
}

std::vector<std::string> splitParameterList(std::string_view text) {
  // Starting with one piece gives an empty text its single parameter; A,"B,C" becomes "A" and "
  // B,C ".
  std::vector<std::string> pieces(1);
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      pieces.back() += ' ';
    } else if (c == ',' && !quoted) {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

StartupCommand parseStartupCommand(std::string_view commandLine) {
  auto has = [commandLine](std::string_view option) {
    return commandLine.find(option) != std::string_view::npos;
  };
  StartupCommand command;
  command.suiteTitle = has("/KPS");
  command.monochrome = has("/MONO");
  command.customColours = has("/CU");
  command.decode = has("/DECODE");
  size_t list = commandLine.find("/P");
  command.parameters = splitParameterList(
      list == std::string_view::npos ? std::string_view{} : commandLine.substr(list + 2));
  return command;
}

}  // namespace kps
