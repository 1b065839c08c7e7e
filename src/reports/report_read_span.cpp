/*
 * Finds the single stretch of record bytes, gaps included, that spans the fields named by a
 * report's value slots, first sort field, formulas and 'A' columns. reportReadSpan() passes them
 * in any order to one SpanOfFields, which only ever widens.
 */
#include "reports/report_read_span.h"

#include <algorithm>
#include <cstdlib>

namespace kps {
namespace {

class SpanOfFields {
 public:
  explicit SpanOfFields(const FieldMap& fields) : fields_(fields) {}

  void cover(int field) {
    // A field the map does not have adds nothing.
    const FieldView* view = fields_.find(field);
    if (view == nullptr) return;
    span_.begin = std::min(span_.begin, view->offset);
    span_.end = std::max(span_.end, view->offset + view->size);
  }

  // The fields whose stored text an operand of the formula reads.
  void coverFieldTexts(const CompiledFormula& formula) {
    for (const Instruction& instruction : formula.instructions)
      for (const int code : {instruction.a, instruction.b}) {
        // The sign means nothing for a text: -1105 covers field 5 just as 1105 does.
        const int magnitude = std::abs(code);
        if (magnitude >= operand::kFieldText && magnitude < operand::kVariable)
          cover(magnitude - operand::kFieldText);
      }
  }

  ByteSpan span() const { return span_.empty() ? ByteSpan{} : span_; }

 private:
  const FieldMap& fields_;
  // Begin at the maximum and end at 0, so the first field covered sets both.
  ByteSpan span_{static_cast<size_t>(-1), 0};
};

}  // namespace

ByteSpan reportReadSpan(const ReportTemplate& report, const PreprocessedTemplate& preprocessed,
                        const FieldMap& fields) {
  SpanOfFields read(fields);
  const int flagged = static_cast<int>(preprocessed.accumulationFlags.size());
  // Value slot operands (1000-1099) are passed over by coverFieldTexts(), so the fields behind
  // them are covered here.
  for (int f = 1; f <= flagged; ++f)
    if (preprocessed.accumulates(f) && preprocessed.valueSlot(f) != 0) read.cover(f);
  read.cover(preprocessed.sortFields[0]);
  read.coverFieldTexts(preprocessed.selection);
  for (const CompiledVariable& variable : preprocessed.variables)
    read.coverFieldTexts(variable.formula);
  for (size_t c = 0; c < kCompiledColumns; ++c) {
    const ReportColumn& column = report.columns[c];
    if (!column.defined) continue;
    if (column.kind == 'A') read.cover(column.fieldNumber);
    read.coverFieldTexts(preprocessed.columnFormulas[c]);
  }
  return read.span();
}

}  // namespace kps
