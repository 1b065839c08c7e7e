#pragma once
// The bytes of each record of its data source that a report reads: from the first byte to
// the last of every field the print engine looks at in a record (the fields whose values go
// into value slots, the group field, the fields text columns show and every field text a
// formula of the selection, the variables or the columns reads). The front end copies
// these bytes of every record for the print engine, which reads nothing else of a record;
// both find them here, so that they agree.

#include "frame/record_layout.h"
#include "reports/preprocessed_template.h"
#include "reports/record_span_copy.h"
#include "reports/report_template.h"

namespace kps {

// Empty when the report reads no field of the layout.
ByteSpan reportReadSpan(const ReportTemplate& report, const PreprocessedTemplate& preprocessed,
                        const FieldMap& fields);

}  // namespace kps
