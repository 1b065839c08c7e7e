#pragma once
// The thin mains of kps-data and kps-office: a table of commands by name, each taking the
// words after its name and returning the exit status.

#include <string>
#include <string_view>
#include <vector>

namespace kps {

using CommandMain = int (*)(const std::vector<std::string>& args);

struct CommandEntry {
  std::string_view name;
  CommandMain run;
  std::string_view usage;  // as `PROGRAM --help` lists it, the program's name first
};

// Runs the command `args[0]` of `table` with the words after it; with no command, an
// unknown one (status 2, on stderr) or -h/--help (status 0), lists the usages. `program`
// names the executable in the messages.
int runCommandTable(std::string_view program, const std::vector<CommandEntry>& table,
                    const std::vector<std::string>& args);

}  // namespace kps
