#pragma once
// The print line of a report: the detail line of a record (its record number, then each
// column's text through its format template and the literal after it) and the total
// lines (each column's total, or as many spaces as its template has characters). Each
// column's way of printing is found once, before the first record.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/output_format.h"
#include "frame/record_layout.h"
#include "reports/ordered_reader.h"
#include "reports/preprocessed_template.h"
#include "reports/report_columns.h"

namespace kps {

class PrintLine {
 public:
  // The columns `columns` (the defined ones; `columnOf` by column letter: the index into
  // them, or -1) print the slots of `values` as the record `data` holds them; the format
  // slots in `textsInRecord` are printed from the field of the record `records` read last
  // (`data` the file). Everything given must stay where it is while the line is used.
  PrintLine(const PreprocessedTemplate& preprocessed, std::span<const ColumnDefinition> columns,
            std::span<const int> columnOf, std::span<const int> textsInRecord,
            const ColumnValues& values, const DataFile& data, const OrderedReader& records);

  // The detail line of the current record, with its record number first when
  // `withRecordNumber`.
  void appendDetail(std::string& out, bool withRecordNumber, uint64_t recordNumber) const;
  // A total line of `totals` (by total slot).
  void appendTotals(std::string& out, const std::vector<double>& totals) const;

 private:
  // How a column's text is printed.
  enum class Printed : uint8_t {
    kNothing,     // no format slot
    kNumber,      // a slot that only ever holds a number, through a one-field template
    kRecordText,  // the record's field, through a one-field text template
    kSlot,        // whatever the slot holds, printed by the column's kind
  };
  // One column of the print line with everything its text needs: its format slot (0: it
  // prints nothing), the format template and its sole field when it has one, and the
  // literal after it.
  struct Item {
    Printed print = Printed::kNothing;
    const double* number = nullptr;  // kNumber: the slot's number
    int formatSlot = 0;
    int totalSlot = 0;
    bool asText = false;      // a column of kind A
    bool fromRecord = false;  // the slot's text is the record's field (`field`; null: empty)
    const FieldView* field = nullptr;
    std::string_view format;
    std::optional<NumberFieldShape> numberShape;
    std::optional<size_t> textWidth;
    std::string_view literal;
  };

  std::string_view literal(int slot) const;
  void takeTextFromRecord(Item& item, std::span<const ColumnDefinition> columns,
                          std::span<const int> textsInRecord) const;
  Printed printedAs(Item& item, std::span<const ColumnDefinition> columns) const;
  [[gnu::always_inline]] void appendColumns(std::string& out, std::string_view first) const;
  void appendColumn(std::string& out, const Item& item) const;
  std::string_view recordText(const Item& item) const;
  void appendRecordText(std::string& out, const Item& item) const;
  static void appendFormatted(std::string& out, const Item& item, const FormatValue& value);

  const PreprocessedTemplate& preprocessed_;
  const ColumnValues& values_;
  const DataFile& data_;
  const OrderedReader& records_;
  std::vector<Item> items_;
  std::string_view firstLiteral_;
  std::string afterRecordNumber_;  // the spaces after a record number and the first literal
};

}  // namespace kps
