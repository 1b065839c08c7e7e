#pragma once
// A report's run over its plan: pass 1 (the field totals of the whole file, when the
// template asks for them), then the records in report order, each loaded into the
// slots, selected, grouped, computed and printed, the progress on the screen as it goes,
// and the grand totals at the end.

#include <array>
#include <cstdint>
#include <string>

#include "frame/context.h"
#include "frame/record_layout.h"
#include "frame/runtime.h"
#include "reports/abort_key_watch.h"
#include "reports/group_breaker.h"
#include "reports/ordered_reader.h"
#include "reports/page_writer.h"
#include "reports/report_output.h"
#include "reports/report_plan.h"

namespace kps {

// The colours of the report's messages that blink: the normal pair, blinking.
void setBlinkingColours(Screen& screen, const SharedContext& context);

class ReportRun {
 public:
  // `readEnd`: the end of the bytes each record read holds.
  ReportRun(Runtime& runtime, ReportPlan& plan, DataFile& data, OrderedReader& records,
            ReportOutput& output, AbortKeyWatch& watch, PitchCodes codes,
            std::array<std::string, 3> heading, size_t readEnd);
  void run();

 private:
  void runPasses();
  void printReport();
  // Inline into the loop over the records: one call for each of millions of them.
  [[gnu::always_inline]] inline void printRecord(uint64_t i, uint64_t lines);
  bool progressDue(uint64_t i);
  void showProgress(uint64_t position, uint64_t lines);

  Runtime& runtime_;
  ReportPlan& plan_;
  DataFile& data_;
  OrderedReader& records_;
  AbortKeyWatch& watch_;
  PageWriter page_;
  GroupBreaker groups_;
  int64_t lastProgress_ = 0;  // on the platform clock's nowMicros()
};

}  // namespace kps
