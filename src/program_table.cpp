// The one table of the programs built into the suite, found by name without regard to
// letter case. Stand-ins run only when the program directory holds no executable of
// the same name.

#include "calendar/calendar_programs.h"
#include "costing/costing_programs.h"
#include "decode/decode_programs.h"
#include "financial/financial_programs.h"
#include "frame/frame_programs.h"
#include "frame/program.h"
#include "reports/reports_programs.h"
#include "standins/standins_programs.h"
#include "utilities/utilities_programs.h"

namespace kps {

// Each row gives the program's name, a title, its kind and the address of the function that runs
// it, in that order. A new program needs its run function declared in one of the included headers
// as well as a row here. The kind matters as much as the function: a row marked kStandIn gives way
// to an executable of the same name, so a program marked so by mistake could be passed over.
const ProgramTable& builtInPrograms() {
  // Being local and static, the table is built on the first call and kept until the program ends,
  // so code that runs during static initialisation can already ask for it.
  static const ProgramTable table = {
      {"KP0AUTO", "System start-up", ProgramKind::kSuite, &runKp0auto},
      {"KP0FIN1", "Financial periods editor", ProgramKind::kSuite, &runKp0fin1},
      {"KP0855", "Summary extraction", ProgramKind::kSuite, &runKp0855},
      {"KP0FIN2", "Financial totals definition editor", ProgramKind::kSuite, &runKp0fin2},
      {"KP0FIN3", "Financial totals editor", ProgramKind::kSuite, &runKp0fin3},
      {"KP0FIN4", "P.O.S. to financial transfer job", ProgramKind::kSuite, &runKp0fin4},
      {"KP0DQUE", "Decode queue", ProgramKind::kSuite, &runKp0dque},
      {"KP0DMAN1", "Manual hourly decode", ProgramKind::kSuite, &runKp0dman1},
      {"KP0BRRPT", "Disk report browser", ProgramKind::kSuite, &runKp0brrpt},
      {"KP0COPY", "Data file copy between stores", ProgramKind::kSuite, &runKp0copy},
      {"KP0BACK", "Data backup to diskettes", ProgramKind::kSuite, &runKp0back},
      {"KP0ED", "Line editor", ProgramKind::kSuite, &runKp0ed},
      {"KP0COST", "Recipe cost recalculation", ProgramKind::kSuite, &runKp0cost},
      {"KP0850", "Report writer front end", ProgramKind::kSuite, &runKp0850},
      {"KP0860", "Report sort step", ProgramKind::kSuite, &runKp0860},
      {"KP0870", "Report print engine", ProgramKind::kSuite, &runKp0870},
      {"KP0000", "Main menu", ProgramKind::kStandIn, &runKp0000},
      {"KP0VP", "Redirect notice", ProgramKind::kStandIn, &runKp0vp},
      {"KP0CLOSE", "Close of day: starts the decode program", ProgramKind::kStandIn, &runKp0close},
      {"KP0SFC1", "Special function 1: posting of the day", ProgramKind::kStandIn, &runKp0sfc1},
      {"KP0RQUE", "Report queue", ProgramKind::kStandIn, &runKp0rque},
      {"KP0PCPC", "PC polling", ProgramKind::kStandIn, &runKp0pcpc},
      {"KP0PQUE", "Print queue: ends the night", ProgramKind::kStandIn, &runKp0pque},
  };
  // The caller gets a reference to the one shared table, which stays valid between calls and
  // cannot be changed through it.
  return table;
}

}  // namespace kps
