/*
 * Runs the command named by the first word and passes its status through.
 */
#include "frame/command_table.h"

#include <iostream>

namespace kps {
namespace {

// Returns 0 so that the help request can pass it on; the error paths ignore it and return 2.
int listCommands(std::ostream& out, std::string_view program,
                 const std::vector<CommandEntry>& table) {
  out << "usage: " << program << " COMMAND ARGS...\n";
  for (const CommandEntry& entry : table) out << "       " << entry.usage << "\n";
  return 0;
}

}  // namespace

int runCommandTable(std::string_view program, const std::vector<CommandEntry>& table,
                    const std::vector<std::string>& args) {
  if (args.empty()) {
    listCommands(std::cerr, program, table);
    return 2;
  }
  if (args[0] == "-h" || args[0] == "--help") return listCommands(std::cout, program, table);
  // Names must match exactly, and the first of two equal names wins.
  for (const CommandEntry& entry : table)
    if (args[0] == entry.name) return entry.run({args.begin() + 1, args.end()});
  std::cerr << program << ": no command '" << args[0] << "'\n";
  listCommands(std::cerr, program, table);
  return 2;
}

}  // namespace kps
