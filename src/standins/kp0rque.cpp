// Stands in for the report queue: no reports are installed, so it says so and hands
// control back with the phase it was given (2 after a store's daily reports, 5 after the
// system summary reports).

#include "frame/run_log.h"
#include "standins/stand_in.h"
#include "standins/standins_programs.h"

namespace kps {

void runKp0rque(Runtime& runtime) {
  beginStandIn(runtime, "KP0RQUE");
  const SharedContext& context = runtime.context();
  if (context.Phase == 2)
    printProgress(runtime,
                  "No daily reports are installed for store " + context.StoreNumber + "...");
  else if (context.Phase == 5)
    printProgress(runtime, "No system summary reports are installed...");
  else
    printProgress(runtime, "No reports are installed...");
  runtime.handOver(callerOf(context));
}

}  // namespace kps
