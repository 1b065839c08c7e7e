// Stands in for the close-of-day program: the decode queue names the device's decode
// program in HelpKey (padded to 8 characters) and this starts it. The decode program
// hands control back to the queue itself.

#include <source_location>

#include "frame/program.h"
#include "frame/record.h"
#include "frame/stand_in.h"
#include "platform/error.h"
#include "standins/standins_programs.h"

namespace kps {

void runKp0close(Runtime& runtime) {
  beginStandIn(runtime, "KP0CLOSE");
  const std::string decodeProgram = trimRight(runtime.context().HelpKey);
  // A device set up with this program as its decode program would start it again and
  // again: there is no decode program to start.
  if (sameProgramName(decodeProgram, "KP0CLOSE"))
    throw Error(err::kFileNotFound, "KP0CLOSE is no decode program",
                std::source_location::current().line());
  runtime.handOver(decodeProgram);
}

}  // namespace kps
