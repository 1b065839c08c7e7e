// KP0860, the report sort step: puts the records of the report into the order of their
// sort keys (built by the front end, one per record) and hands control to the print
// engine. Keys, record order and count come and go through the shared context; the step
// asks nothing and opens no file.

#include <algorithm>
#include <utility>

#include "frame/runtime.h"
#include "reports/record_order.h"
#include "reports/report_request.h"
#include "reports/reports_programs.h"

namespace kps {

void runKp0860(Runtime& runtime) {
  runtime.beginProgram("KP0860", "4.0:002");
  SharedContext& context = runtime.context();
  showReportMessage(runtime, "Sorting...");
  runtime.presentIfDue();
  // Entries past what the lists hold (a context from outside) are not there to sort.
  const size_t count = std::min({static_cast<size_t>(std::max(context.SortCount, 0)),
                                 context.SortKeys.empty() ? 0 : context.SortKeys.size() - 1,
                                 context.RecordOrder.empty() ? 0 : context.RecordOrder.size() - 1});
  sortRecordOrder(std::move(context.SortKeys), context.RecordOrder, count);
  context.SortKeys = {};
  showReportMessage(runtime, "Loading print routine...");
  runtime.handOver("kp0870");
}

}  // namespace kps
