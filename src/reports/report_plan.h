#pragma once
// A report bound once from its two templates to the data file it reads: the fields that
// fill the value slots, the formulas (selection, variables A-Z, columns) bound to the
// slots, totals and constants they read, the print line, and the group field. A run
// (report_run.h) walks the records over it; what changes per record is the slots, the
// totals and the column values held here.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/mbf.h"
#include "frame/numeric_value.h"
#include "frame/record.h"
#include "frame/record_layout.h"
#include "reports/ordered_reader.h"
#include "reports/preprocessed_template.h"
#include "reports/print_line.h"
#include "reports/report_columns.h"
#include "reports/report_formula.h"
#include "reports/report_template.h"

namespace kps {

// The field texts formulas read: the stored bytes of the record read last.
class RecordFields : public FieldTextSource {
 public:
  RecordFields(const DataFile& data, const OrderedReader& records)
      : data_(data), records_(records) {}
  std::string_view fieldText(int field) const override {
    const FieldView* view = data_.fields().find(field);
    if (view == nullptr) return {};
    return records_.current().substr(view->offset, view->size);
  }

 private:
  const DataFile& data_;
  const OrderedReader& records_;
};

// The value slots of the current record filled from its bytes, the fields sorted by how
// they are stored so that each list reads one kind. Every field lies inside the record
// (the field map sees to that), so none is checked again per record. A slot that two
// fields fill keeps the later field's value, as when the fields are read in field order.
class SlotLoader {
 public:
  void add(const FieldView& view, double* slot);
  [[gnu::always_inline]] void load(std::string_view record) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(record.data());
    for (const Read& read : singles_) *read.slot = mbf::decodeSingle(bytes + read.offset);
    for (const Read& read : integers_) *read.slot = decodeInteger(bytes + read.offset);
    for (const Read& read : doubles_) *read.slot = mbf::decodeDouble(bytes + read.offset);
    for (const Read& read : texts_)
      *read.slot = numericTextValue(record.substr(read.offset, read.size));
  }

 private:
  struct Read {
    size_t offset = 0;
    size_t size = 0;
    double* slot = nullptr;
  };
  std::vector<Read> singles_;
  std::vector<Read> integers_;
  std::vector<Read> doubles_;
  std::vector<Read> texts_;
};

class ReportPlan {
 public:
  // The records the report reads come from `records`, of the file `data`; they and
  // `report` must outlive the plan. Error 9 for a formula operand past what exists,
  // before any record is read.
  ReportPlan(const ReportTemplate& report, PreprocessedTemplate preprocessed, const DataFile& data,
             const OrderedReader& records);
  ReportPlan(const ReportPlan&) = delete;
  ReportPlan& operator=(const ReportPlan&) = delete;

  const ReportTemplate& report() const { return report_; }
  const PreprocessedTemplate& preprocessed() const { return preprocessed_; }
  const PrintLine& printLine() const { return *printLine_; }
  // The group field (0: none) and where it lies, when the data source has it.
  int groupField() const { return groupField_; }
  const FieldView* groupView() const { return groupView_; }

  // --- Per record, in this order ---
  [[gnu::always_inline]] void loadSlots(std::string_view record) const { slotLoader_.load(record); }
  bool selects() const { return selection_->selects(); }
  void computeVariables(bool followsClosedGroup) { variables_->compute(followsClosedGroup); }
  void computeColumns() const { columnsOfRecord_.compute(); }

  double slot(int n) const { return slots_[static_cast<size_t>(n)]; }
  // Adds the numeric slot fields of the record read last into `totals` (field totals by
  // slot).
  void addFieldValues(std::vector<double>& totals) const;
  std::vector<double>& groupFieldTotals() { return groupFieldTotals_; }
  std::vector<double>& reportFieldTotals() { return reportFieldTotals_; }
  ColumnValues& columnValues() { return columnValues_; }

 private:
  // A field whose value goes into a value slot: flagged in line 1, with a slot in line 3.
  struct SlotField {
    const FieldView* view = nullptr;  // a field the data source has
    int slot = 0;
    bool numeric = false;  // kind N, I, S or D in line 5
  };
  void bindSlots();
  void bindFormulas();

  const ReportTemplate& report_;
  const PreprocessedTemplate preprocessed_;
  const DataFile& data_;
  const OrderedReader& records_;
  RecordFields fields_;

  std::vector<SlotField> slotFields_;
  SlotLoader slotLoader_;  // slotFields_ into slots_
  std::vector<double> slots_;
  std::vector<double> groupFieldTotals_;
  std::vector<double> reportFieldTotals_;
  std::vector<double> numericConstants_;
  std::vector<std::string> textConstants_;

  std::optional<Selection> selection_;
  std::optional<ReportVariables> variables_;
  std::vector<ColumnDefinition> columns_;
  std::vector<int> columnOf_;  // by column letter: index into columns_, or -1
  ColumnValues columnValues_;
  std::vector<int> textsInRecord_;   // format slots printed from the record's field
  PreparedColumns columnsOfRecord_;  // columns_ into columnValues_
  std::optional<PrintLine> printLine_;

  int groupField_ = 0;
  const FieldView* groupView_ = nullptr;
};

}  // namespace kps
