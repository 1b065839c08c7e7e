#pragma once
// What the front end (KP0850) hands the print engine (KP0870) in memory: the copy of the
// bytes of each record the print engine reads (record_span_copy.h), made while the front
// end reads the file for the sort keys. It travels as the context's attachment, which
// the frame carries without looking inside; a context read from text has none, so an
// outside program between the two leaves none.

#include <utility>

#include "frame/context.h"
#include "reports/record_span_copy.h"

namespace kps {

// `copy` becomes the context's attachment (an empty copy: none).
inline void handOnRecordSpans(SharedContext& context, RecordSpanCopy copy) {
  if (copy.empty())
    context.Attachment.clear();
  else
    context.Attachment.put(std::move(copy));
}
inline void dropRecordSpans(SharedContext& context) {
  context.Attachment.clear();
}
// The copy handed on, taken over (the context is left without it); none: an empty copy.
inline RecordSpanCopy takeRecordSpans(SharedContext& context) {
  return context.Attachment.take<RecordSpanCopy>();
}
// The copy the context carries, if any (for tests).
inline const RecordSpanCopy* recordSpansIn(const SharedContext& context) {
  return context.Attachment.get<RecordSpanCopy>();
}

}  // namespace kps
