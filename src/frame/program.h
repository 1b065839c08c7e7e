#pragma once
// The programs of the suite are known by name in one table; a program hands control to
// another by name and never calls it. Hand-over and the end of the suite unwind the
// running program (its files close on the way) to the dispatcher in Suite::run().

#include <string>
#include <string_view>
#include <vector>

namespace kps {

class Runtime;

using ProgramMain = void (*)(Runtime&);

enum class ProgramKind {
  kSuite,    // one of the suite's own programs: always built in
  kStandIn,  // stands in for an outside program when the program directory has none
};

struct ProgramEntry {
  std::string_view name;
  std::string_view description;
  ProgramKind kind;
  ProgramMain main;
};

using ProgramTable = std::vector<ProgramEntry>;

// The table of every built-in program (src/program_table.cpp).
const ProgramTable& builtInPrograms();

// Thrown by Runtime::handOver(): the dispatcher starts `name` next.
struct HandOverSignal {
  std::string name;
  bool afresh = false;  // start with an empty context
};

// Thrown by Runtime::endSuite(): the suite ends with this exit status.
struct EndSuiteSignal {
  int status = 0;
  std::string message;  // for standard error when the status is not 0
};

// A program name that may reach the host: letters, digits and "$ _ - #" only.
bool isPlainProgramName(std::string_view name);

bool sameProgramName(std::string_view a, std::string_view b);

}  // namespace kps
