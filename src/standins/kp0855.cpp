// Stands in for the summary extraction KP0855 until the suite has its own: it leaves an
// empty summary file (so a summary report prints no store) and hands control back to the
// report writer with the summary marked done, as the extraction does when it ends.

#include "frame/text_file.h"
#include "standins/stand_in.h"
#include "standins/standins_programs.h"

namespace kps {

void runKp0855(Runtime& runtime) {
  beginStandIn(runtime, "KP0855");
  replaceFile(runtime.disk(), runtime.dataFile("KPDSUMM"), [](DiskFile&) {});
  runtime.context().WorkList[1] = "SUMMARY DONE";
  runtime.handOver("KP0850");
}

}  // namespace kps
