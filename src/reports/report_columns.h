#pragma once
// The columns of a report's print line computed for the current record: the texts kept
// in their format slots and the numbers added into their total slots.

#include <span>
#include <string_view>
#include <vector>

#include "frame/output_format.h"
#include "reports/report_formula.h"

namespace kps {

// One column of the print line as the templates define it.
struct ColumnDefinition {
  char kind = ' ';          // 'A' a stored text field, 'N' 'D' 'P' computed, other: skipped
  int field = 0;            // the field a kind 'A' column shows
  bool totalled = false;    // its value goes into the group and report column totals
  int formatSlot = 0;       // where its text is kept (0: no slot)
  int totalSlot = 0;        // its total (0: no slot)
  PreparedFormula formula;  // kinds 'N', 'D', 'P'
};

// The column texts of the current record (by format slot) and the column totals (by
// total slot), each sized count + 1.
struct ColumnValues {
  std::vector<FormatValue> texts;
  std::vector<double> groupTotals;
  std::vector<double> reportTotals;
};

// Computes columns A-Z for the current record: a kind 'A' column takes its field's text,
// a computed column its formula's value (the number its text stands for); with total
// slots in the template, a totalled column's numeric value is added to its total slot in
// both totals. Without `textsPrinted` (a summary report) a column that is not totalled is
// left alone, as nothing shows it (a computed one that may fail is still computed). For
// tests: the programs use PreparedColumns, bound once, which must compute the same.
void computeColumnsForTesting(std::span<const ColumnDefinition> columns, bool templateHasTotals,
                              bool textsPrinted, const FieldTextSource* fields,
                              ColumnValues& values);

// computeColumnsForTesting() bound once to its columns and slots, for a loop over many records: the
// columns nothing needs are left out and every slot is found once. `columns` and the lists
// of `values` must stay where they are (their sizes too) while it is used. The format
// slots in `textsLeftInRecord` are read by the caller from the current record's field
// itself: a kind 'A' column writing one of them (as the only column that writes it) only
// adds to its totals, and its text is not copied into the slot.
class PreparedColumns {
 public:
  PreparedColumns() = default;
  PreparedColumns(std::span<const ColumnDefinition> columns, bool templateHasTotals,
                  bool textsPrinted, const FieldTextSource* fields, ColumnValues& values,
                  std::span<const int> textsLeftInRecord = {});
  // The format slots whose only writer is a kind 'A' column: those the caller may read
  // from the record instead (textsLeftInRecord).
  static std::vector<int> soleTextSlots(std::span<const ColumnDefinition> columns);
  // Whether no kind 'A' column writes format slot `slot`: a slot that holds a number from
  // the start keeps holding one.
  static bool holdsNumbersOnly(std::span<const ColumnDefinition> columns, int slot);

  // Inline: a report computes its columns for each of millions of records. A computed
  // column whose slot only ever holds a number is written straight into the number.
  void compute() const {
    for (const Step& step : steps_) {
      if (step.number == nullptr) {
        computeOther(step);
        continue;
      }
      const double number = step.column->formula.evaluate();
      *step.number = number;
      if (step.groupTotal != nullptr) {
        *step.groupTotal += number;
        *step.reportTotal += number;
      }
    }
  }

 private:
  struct Step {
    const ColumnDefinition* column = nullptr;
    double* number = nullptr;  // a computed column's slot that holds only numbers
    FormatValue* text = nullptr;
    double* groupTotal = nullptr;  // both null: not totalled
    double* reportTotal = nullptr;
    bool outside = false;   // a slot past what exists: computed the checked way, which refuses it
    bool computed = false;  // kind N, D or P
    bool textKept = true;   // kind A: the text goes into its slot
  };
  void computeOther(const Step& step) const;

  std::vector<Step> steps_;
  bool templateHasTotals_ = false;
  const FieldTextSource* fields_ = nullptr;
  ColumnValues* values_ = nullptr;
};

}  // namespace kps
