#include "reports/report_columns.h"

#include <algorithm>
#include <string>

#include "frame/numeric_value.h"

namespace kps {
namespace {

template <typename T>
T& slotOf(std::vector<T>& list, int slot, std::string_view what) {
  if (slot < 0 || static_cast<size_t>(slot) >= list.size()) refusePastWhatExists(what, slot);
  return list[static_cast<size_t>(slot)];
}

bool isComputed(char kind) {
  return kind == 'N' || kind == 'D' || kind == 'P';
}

// A column that nothing shows or adds up is left alone: one not totalled in a summary
// report (a computed one that may fail is still computed).
bool isNeeded(const ColumnDefinition& column, bool templateHasTotals, bool textsPrinted) {
  const bool totalled = templateHasTotals && column.totalled;
  return textsPrinted || totalled || (column.kind != 'A' && column.formula.mayFail());
}

// The text and the number of one column of the current record.
double columnValue(const ColumnDefinition& column, const FieldTextSource* fields,
                   FormatValue& text) {
  if (column.kind == 'A') {
    const std::string_view stored =
        fields != nullptr ? fields->fieldText(column.field) : std::string_view();
    if (auto* kept = std::get_if<std::string>(&text))
      kept->assign(stored);  // the slot's text is reused record after record
    else
      text = std::string(stored);
    return column.totalled ? leadingNumber(stored) : 0;
  }
  const double number = column.formula.evaluate();
  text = number;
  return number;
}

// One column with every slot it uses checked (error 9 for one past what exists).
void computeChecked(const ColumnDefinition& column, bool templateHasTotals,
                    const FieldTextSource* fields, ColumnValues& values) {
  FormatValue& text = slotOf(values.texts, column.formatSlot, "format slots");
  if (column.kind != 'A' && !isComputed(column.kind)) return;
  const double number = columnValue(column, fields, text);
  if (templateHasTotals && column.totalled) {
    slotOf(values.groupTotals, column.totalSlot, "total slots") += number;
    slotOf(values.reportTotals, column.totalSlot, "total slots") += number;
  }
}

template <typename T>
T* slotIn(std::vector<T>& list, int slot) {
  return slot >= 0 && static_cast<size_t>(slot) < list.size() ? &list[static_cast<size_t>(slot)]
                                                              : nullptr;
}

}  // namespace

void computeColumnsForTesting(std::span<const ColumnDefinition> columns, bool templateHasTotals,
                              bool textsPrinted, const FieldTextSource* fields,
                              ColumnValues& values) {
  for (const ColumnDefinition& column : columns) {
    if (isNeeded(column, templateHasTotals, textsPrinted))
      computeChecked(column, templateHasTotals, fields, values);
  }
}

namespace {

// The format slots each kind 'A' or computed column writes, with how many write each.
std::vector<int> writersBySlot(std::span<const ColumnDefinition> columns) {
  std::vector<int> writers;
  for (const ColumnDefinition& column : columns) {
    if (column.kind != 'A' && !isComputed(column.kind)) continue;
    if (column.formatSlot < 0) continue;
    const auto slot = static_cast<size_t>(column.formatSlot);
    if (writers.size() <= slot) writers.resize(slot + 1, 0);
    ++writers[slot];
  }
  return writers;
}

bool writtenOnlyBy(const std::vector<int>& writers, int slot) {
  return slot >= 0 && static_cast<size_t>(slot) < writers.size() &&
         writers[static_cast<size_t>(slot)] == 1;
}

}  // namespace

std::vector<int> PreparedColumns::soleTextSlots(std::span<const ColumnDefinition> columns) {
  const std::vector<int> writers = writersBySlot(columns);
  std::vector<int> slots;
  for (const ColumnDefinition& column : columns)
    if (column.kind == 'A' && writtenOnlyBy(writers, column.formatSlot))
      slots.push_back(column.formatSlot);
  return slots;
}

bool PreparedColumns::holdsNumbersOnly(std::span<const ColumnDefinition> columns, int slot) {
  return std::none_of(columns.begin(), columns.end(), [&](const ColumnDefinition& column) {
    return column.kind == 'A' && column.formatSlot == slot;
  });
}

PreparedColumns::PreparedColumns(std::span<const ColumnDefinition> columns, bool templateHasTotals,
                                 bool textsPrinted, const FieldTextSource* fields,
                                 ColumnValues& values, std::span<const int> textsLeftInRecord)
    : templateHasTotals_(templateHasTotals), fields_(fields), values_(&values) {
  const std::vector<int> soleTexts = soleTextSlots(columns);
  auto leftInRecord = [&](int slot) {
    return std::find(textsLeftInRecord.begin(), textsLeftInRecord.end(), slot) !=
               textsLeftInRecord.end() &&
           std::find(soleTexts.begin(), soleTexts.end(), slot) != soleTexts.end();
  };
  for (const ColumnDefinition& column : columns) {
    if (!isNeeded(column, templateHasTotals, textsPrinted)) continue;
    Step step;
    step.column = &column;
    step.text = slotIn(values.texts, column.formatSlot);
    step.outside = step.text == nullptr;
    step.computed = isComputed(column.kind);
    if (!step.outside && column.kind != 'A' && !isComputed(column.kind)) continue;
    const bool totalled = templateHasTotals && column.totalled;
    if (totalled) {
      step.groupTotal = slotIn(values.groupTotals, column.totalSlot);
      step.reportTotal = slotIn(values.reportTotals, column.totalSlot);
      step.outside = step.outside || step.groupTotal == nullptr || step.reportTotal == nullptr;
    }
    if (!step.outside && step.computed && holdsNumbersOnly(columns, column.formatSlot))
      step.number = std::get_if<double>(step.text);
    if (!step.outside && column.kind == 'A' && leftInRecord(column.formatSlot)) {
      step.textKept = false;
      if (!totalled) continue;  // nothing left to do for it
    }
    steps_.push_back(step);
  }
}

// A step that is not a computed column written straight into its number: a text column,
// a slot that may hold a text, or one past what exists.
void PreparedColumns::computeOther(const Step& step) const {
  if (step.outside) {
    computeChecked(*step.column, templateHasTotals_, fields_, *values_);
    return;
  }
  double number = 0;
  if (step.computed) {
    number = step.column->formula.evaluate();
    if (double* kept = std::get_if<double>(step.text))
      *kept = number;
    else
      *step.text = number;
  } else if (step.textKept) {
    number = columnValue(*step.column, fields_, *step.text);
  } else {  // the caller reads the text from the record: only its number is wanted
    const ColumnDefinition& column = *step.column;
    number =
        leadingNumber(fields_ != nullptr ? fields_->fieldText(column.field) : std::string_view());
  }
  if (step.groupTotal != nullptr) {
    *step.groupTotal += number;
    *step.reportTotal += number;
  }
}

}  // namespace kps
