// Stands in for the close-of-day program: the decode queue names the device's decode
// program in HelpKey (padded to 8 characters) and this starts it. The decode program
// hands control back to the queue itself.
//
// The star that opens the device's code list in the queue's device table is the decode
// program's own mark, which a register's decode program takes off once it has decoded
// the day. The suite's manual hourly decode knows nothing of it; when that is the decode
// program, this takes the mark off (a space, which the queue passes over), so that the
// queue does not hand control to "KP0SFC*", a program no store can have.

#include <source_location>

#include "frame/program.h"
#include "frame/record.h"
#include "frame/setup_files.h"
#include "frame/stand_in.h"
#include "platform/error.h"
#include "standins/standins_programs.h"

namespace kps {
namespace {

// The current device's row: DeviceIndex, a whole number of the table's rows.
void takeTheStarOff(SharedContext& context) {
  const float index = context.DeviceIndex;
  if (!(index >= 1 && index < static_cast<float>(SharedContext::kDeviceRows))) return;
  const auto row = static_cast<size_t>(index);
  if (static_cast<float>(row) != index) return;
  std::string& codes = context.DeviceTable[row][setup::kCodesField];
  if (!codes.empty() && codes.front() == '*') codes.front() = ' ';
}

}  // namespace

void runKp0close(Runtime& runtime) {
  beginStandIn(runtime, "KP0CLOSE");
  const std::string decodeProgram = trimRight(runtime.context().HelpKey);
  // A device set up with this program as its decode program would start it again and
  // again: there is no decode program to start.
  if (sameProgramName(decodeProgram, "KP0CLOSE"))
    throw Error(err::kFileNotFound, "KP0CLOSE is no decode program",
                std::source_location::current().line());
  if (sameProgramName(decodeProgram, "KP0DMAN1")) takeTheStarOff(runtime.context());
  runtime.handOver(decodeProgram);
}

}  // namespace kps
