/*
 * Binds a preprocessed template to its data file once, ahead of the walk over the records. The
 * constructor sizes the slot, total and constant lists, builds the variables, selection and
 * columns on them, and makes the print line last. These parts work on lists the plan holds, so the
 * lists must keep their size and place afterwards. For each record the loader writes decoded field
 * values into the slots, where the formulas read them.
 */
#include "reports/report_plan.h"

#include <utility>

namespace kps {

// Drops the read that filled this slot before, in whichever list it stands. load() goes list by
// list, not in field order: if field 3 is a text and field 7 a single for the same slot, keeping
// both would let field 3 win, because texts are decoded last.
void SlotLoader::add(const FieldView& view, double* slot) {
  for (std::vector<Read>* list : {&singles_, &integers_, &doubles_, &texts_})
    std::erase_if(*list, [&](const Read& read) { return read.slot == slot; });
  Read read{view.offset, view.size, slot};
  switch (view.kind) {
    case 'S':
      return singles_.push_back(read);
    case 'I':
      return integers_.push_back(read);
    case 'D':
      return doubles_.push_back(read);
    default:
      return texts_.push_back(read);  // a numeric text, or a text read as one
  }
}

ReportPlan::ReportPlan(const ReportTemplate& report, PreprocessedTemplate preprocessed,
                       const DataFile& data, const OrderedReader& records)
    : report_(report),
      preprocessed_(std::move(preprocessed)),
      data_(data),
      records_(records),
      fields_(data, records) {
  bindSlots();
  // Read from the member, since the constructor's parameter has been moved from. The first sort
  // field is also the group field.
  groupField_ = preprocessed_.sortFields[0];
  groupView_ = data_.fields().find(groupField_);
  bindFormulas();
  textsInRecord_ = PreparedColumns::soleTextSlots(columns_);
  columnsOfRecord_ = PreparedColumns(columns_, preprocessed_.totalSlotCount > 0,
                                     !report_.summaryOnly, &fields_, columnValues_, textsInRecord_);
  printLine_.emplace(preprocessed_, columns_, columnOf_, textsInRecord_, columnValues_, data_,
                     records_);
}

// The slots, totals and constants the formulas read, which stay where they are from here
// on.
void ReportPlan::bindSlots() {
  const PreprocessedTemplate& p = preprocessed_;
  const int fieldCount = static_cast<int>(p.accumulationFlags.size());
  for (int f = 1; f <= fieldCount; ++f) {
    const FieldView* view = data_.fields().find(f);
    if (!p.accumulates(f) || p.valueSlot(f) == 0 || view == nullptr) continue;
    slotFields_.push_back({view, p.valueSlot(f), isNumericKind(p.fieldKind(f))});
  }
  slots_.assign(static_cast<size_t>(p.valueSlotCount) + 1, 0);
  // The loader keeps raw pointers into slots_, so slots_ must have its final size before this
  // loop.
  for (const SlotField& f : slotFields_)
    if (f.numeric) slotLoader_.add(*f.view, &slots_[static_cast<size_t>(f.slot)]);
  groupFieldTotals_ = slots_;
  reportFieldTotals_ = slots_;
  columnValues_.texts.assign(static_cast<size_t>(p.formatSlotCount) + 1, 0.0);
  columnValues_.groupTotals.assign(static_cast<size_t>(p.totalSlotCount) + 1, 0);
  columnValues_.reportTotals = columnValues_.groupTotals;
  numericConstants_.assign(1, 0);
  numericConstants_.insert(numericConstants_.end(), p.numericConstants.begin(),
                           p.numericConstants.end());
  textConstants_.assign(1, std::string());
  textConstants_.insert(textConstants_.end(), p.textConstants.begin(), p.textConstants.end());
}

// Binds every formula to the plan's slots, totals, variables and constants.
void ReportPlan::bindFormulas() {
  const PreprocessedTemplate& p = preprocessed_;
  FormulaData data{slots_,         groupFieldTotals_, reportFieldTotals_, {}, numericConstants_,
                   textConstants_, &fields_};
  // The variables are built before the selection and the columns, whose data must already hold the
  // variables' values.
  variables_.emplace(p.variables, data);
  data.variables = variables_->values();
  selection_.emplace(p.selectsAll, p.selection, data);
  columnOf_.assign(kCompiledColumns + 1, -1);
  for (int c = 1; c <= static_cast<int>(kCompiledColumns); ++c) {
    const ReportColumn& column = report_.columns[static_cast<size_t>(c - 1)];
    if (!column.defined) continue;
    // With A and C defined, columnOf_ holds 0 at 1, -1 at 2 and 1 at 3.
    columnOf_[static_cast<size_t>(c)] = static_cast<int>(columns_.size());
    columns_.push_back({column.kind, column.fieldNumber, column.totalled, p.formatSlot(c),
                        p.totalSlot(c),
                        PreparedFormula(p.columnFormulas[static_cast<size_t>(c - 1)], data)});
  }
}

// Decodes the current record's bytes instead of reading slots_, so a totals pass needs no
// loadSlots() first.
void ReportPlan::addFieldValues(std::vector<double>& totals) const {
  const RecordView record(records_.current());
  for (const SlotField& f : slotFields_) {
    if (f.numeric) totals[static_cast<size_t>(f.slot)] += DataFile::numberIn(record, *f.view);
  }
}

}  // namespace kps
