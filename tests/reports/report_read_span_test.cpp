/*
 * Checks which stretch of a record a report needs, by giving reportReadSpan small templates and
 * comparing the byte span it returns. Each case's function fills in a fresh template and its
 * preprocessed form, which are then measured against the sales item layout's fields. Spans are
 * half-open, so field 4 at bytes 24 to 27 is {24, 28}, and a case that reads no field expects the
 * empty span.
 */
#include "reports/report_read_span.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/data_sources.h"

namespace kps {
namespace {

CompiledFormula formula(std::vector<Instruction> instructions) {
  return {"", std::move(instructions)};
}

ReportColumn column(bool defined, char kind, int field = 0) {
  ReportColumn c;
  c.defined = defined;
  c.kind = kind;
  c.fieldNumber = field;
  return c;
}

// Sales item fields: 1 at 0-17 (text), 2 at 18-21, 3 at 22-23, 4 at 24-27, 5 at 28-29,
// 6 at 30-31, 7 at 32-33, 55 at 171-188 (text). Each case reads one way; the span is
// from the first byte of the first field read to the end of the last.
TEST(ReportReadSpanTest, CoversEveryFieldTheReportReads) {
  const FieldMap fields(dataLayout(kSalesItemLayoutNumber));
  struct Case {
    const char* what;
    void (*set)(ReportTemplate&, PreprocessedTemplate&);
    ByteSpan expected;
  };
  const Case cases[] = {
      {"nothing", [](ReportTemplate&, PreprocessedTemplate&) {}, {}},
      {"value slot of field 4",
       [](ReportTemplate&, PreprocessedTemplate& p) {
         // Flag and letter are paired by position: position 4 has both, so field 4 counts, while
         // position 2 is flagged but its letter is blank.
         p.accumulationFlags = "0101";
         p.valueSlotLetters = "   a";
       },
       {24, 28}},
      {"a flag without a slot, a slot without a flag",
       [](ReportTemplate&, PreprocessedTemplate& p) {
         p.accumulationFlags = "01";
         p.valueSlotLetters = "   a";
       },
       {}},
      {"group field 3",
       [](ReportTemplate&, PreprocessedTemplate& p) {
         p.sortFields = {3, 1, 0};
       },
       {22, 24}},
      {"text column of field 55; a column not defined is not read",
       [](ReportTemplate& r, PreprocessedTemplate&) {
         r.columns[1] = column(true, 'A', 55);
         r.columns[2] = column(false, 'A', 1);
       },
       {171, 189}},
      {"field texts of the selection, negated or not",
       [](ReportTemplate&, PreprocessedTemplate& p) {
         // A field text code is 1100 plus the field number and its sign is ignored, so 1105 and
         // -1106 give fields 5 and 6, bytes 28 to 31.
         p.selection = formula({{'=', 1105, -1106}, {'+', 1001, 1600}});
       },
       {28, 32}},
      {"field text of a variable",
       [](ReportTemplate&, PreprocessedTemplate& p) {
         p.variables[25].formula = formula({{'=', 1500, 1107}});
       },
       {32, 34}},
      {"field text of a defined column's formula",
       [](ReportTemplate& r, PreprocessedTemplate& p) {
         r.columns[3] = column(true, 'N');
         p.columnFormulas[3] = formula({{'#', 1101, 1500}});
         // If this formula counted, field 55 would stretch the end from 18 to 189.
         p.columnFormulas[4] = formula({{'#', 1155, 1500}});  // column E is not defined
       },
       {0, 18}},
      {"fields the layout does not list, and codes outside the field texts",
       [](ReportTemplate& r, PreprocessedTemplate& p) {
         r.columns[0] = column(true, 'A', 99);
         p.sortFields = {98, 0, 0};
         p.selection = formula({{'=', 1199, 1200}, {'=', 1099, 1700}});
       },
       {}},
      {"all together",
       [](ReportTemplate& r, PreprocessedTemplate& p) {
         p.accumulationFlags = "0001";
         p.valueSlotLetters = "   a";
         p.sortFields = {3, 0, 0};
         r.columns[0] = column(true, 'N');
         // Code 1106 adds field 6, ending at 32; group field 3 starts at 22. The span is one
         // stretch, so it also takes in field 5, which nothing here reads.
         p.columnFormulas[0] = formula({{'*', 1001, 1106}});
       },
       {22, 32}},
  };
  for (const Case& c : cases) {
    ReportTemplate report;
    PreprocessedTemplate preprocessed;
    c.set(report, preprocessed);
    EXPECT_EQ(reportReadSpan(report, preprocessed, fields), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace kps
