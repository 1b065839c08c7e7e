#include "reports/print_line.h"

#include <algorithm>
#include <variant>

#include "frame/numeric_value.h"

namespace kps {
namespace {

// A detail line of the standard style starts with the record number as "###   " prints it.
constexpr NumberFieldShape kRecordNumberShape{3, 0, true};
constexpr std::string_view kAfterRecordNumber = "   ";

}  // namespace

PrintLine::PrintLine(const PreprocessedTemplate& preprocessed,
                     std::span<const ColumnDefinition> columns, std::span<const int> columnOf,
                     std::span<const int> textsInRecord, const ColumnValues& values,
                     const DataFile& data, const OrderedReader& records)
    : preprocessed_(preprocessed), values_(values), data_(data), records_(records) {
  firstLiteral_ = literal(preprocessed.printLineFirstLiteral);
  afterRecordNumber_ = std::string(kAfterRecordNumber) + std::string(firstLiteral_);
  for (const PrintItem& printed : preprocessed.printLine) {
    Item& item = items_.emplace_back();
    item.literal = literal(printed.literal);
    const int formatSlot = preprocessed.formatSlot(printed.column);
    if (formatSlot < 1 || static_cast<size_t>(formatSlot) > preprocessed.formats.size()) continue;
    item.format = preprocessed.formats[static_cast<size_t>(formatSlot - 1)];
    if (item.format.empty()) continue;
    item.formatSlot = formatSlot;
    item.totalSlot = preprocessed.totalSlot(printed.column);
    const int defined = columnOf[static_cast<size_t>(printed.column)];
    item.asText = defined >= 0 && columns[static_cast<size_t>(defined)].kind == 'A';
    item.numberShape = soleNumberField(item.format);
    item.textWidth = soleTextField(item.format);
    takeTextFromRecord(item, columns, textsInRecord);
    item.print = printedAs(item, columns);
  }
}

std::string_view PrintLine::literal(int slot) const {
  if (slot < 1 || static_cast<size_t>(slot) > preprocessed_.literals.size()) return {};
  return preprocessed_.literals[static_cast<size_t>(slot - 1)];
}

PrintLine::Printed PrintLine::printedAs(Item& item,
                                        std::span<const ColumnDefinition> columns) const {
  if (item.fromRecord) return item.asText && item.textWidth ? Printed::kRecordText : Printed::kSlot;
  if (item.asText || !item.numberShape) return Printed::kSlot;
  if (!PreparedColumns::holdsNumbersOnly(columns, item.formatSlot)) return Printed::kSlot;
  item.number = std::get_if<double>(&values_.texts[static_cast<size_t>(item.formatSlot)]);
  return item.number != nullptr ? Printed::kNumber : Printed::kSlot;
}

// A slot that only a text column writes is printed from the record's field itself: the
// text is not copied into the slot and out again for every line.
void PrintLine::takeTextFromRecord(Item& item, std::span<const ColumnDefinition> columns,
                                   std::span<const int> textsInRecord) const {
  if (std::find(textsInRecord.begin(), textsInRecord.end(), item.formatSlot) == textsInRecord.end())
    return;
  for (const ColumnDefinition& column : columns) {
    if (column.kind != 'A' || column.formatSlot != item.formatSlot) continue;
    item.fromRecord = true;
    item.field = data_.fields().find(column.field);
  }
}

// The print line of a record after `first` (the first literal, after what follows the
// record number when it has one), then each column's text with its format template and
// the literal after it.
inline void PrintLine::appendColumns(std::string& out, std::string_view first) const {
  out += first;
  for (const Item& item : items_) {
    switch (item.print) {
      case Printed::kNothing:
        break;
      case Printed::kNumber:
        appendNumberField(out, *item.number, *item.numberShape);
        break;
      case Printed::kRecordText:
        appendTextField(out, recordText(item), *item.textWidth);
        break;
      case Printed::kSlot:
        appendColumn(out, item);
        break;
    }
    if (!item.literal.empty()) out += item.literal;
  }
}

void PrintLine::appendDetail(std::string& out, bool withRecordNumber, uint64_t recordNumber) const {
  if (withRecordNumber)
    appendNumberField(out, static_cast<double>(recordNumber), kRecordNumberShape);
  appendColumns(out, withRecordNumber ? std::string_view(afterRecordNumber_) : firstLiteral_);
}

// A total line: each column that has a total slot prints its total, any other as many
// spaces as its format template has characters.
void PrintLine::appendTotals(std::string& out, const std::vector<double>& totals) const {
  out += firstLiteral_;
  for (const Item& item : items_) {
    if (item.formatSlot != 0) {
      if (preprocessed_.totalSlotCount > 0 && item.totalSlot > 0)
        appendFormatted(out, item, totals[static_cast<size_t>(item.totalSlot)]);
      else
        out.append(item.format.size(), ' ');
    }
    out += item.literal;
  }
}

// A column's text as its slot holds it, a number or a text, printed by the column's kind.
void PrintLine::appendColumn(std::string& out, const Item& item) const {
  if (item.fromRecord) return appendRecordText(out, item);
  const FormatValue& value = values_.texts[static_cast<size_t>(item.formatSlot)];
  if (item.asText == std::holds_alternative<std::string>(value))
    appendFormatted(out, item, value);
  else if (item.asText)
    appendFormatted(out, item, numberToText(std::get<double>(value)));
  else
    appendFormatted(out, item, leadingNumber(std::get<std::string>(value)));
}

std::string_view PrintLine::recordText(const Item& item) const {
  if (item.field == nullptr) return {};
  return records_.current().substr(item.field->offset, item.field->size);
}

// A slot whose text is the record's field, as appendColumn() prints a slot's text.
void PrintLine::appendRecordText(std::string& out, const Item& item) const {
  const std::string_view text = recordText(item);
  if (!item.asText) return appendFormatted(out, item, leadingNumber(text));
  if (item.textWidth) return appendTextField(out, text, *item.textWidth);
  appendFormatted(out, item, std::string(text));
}

// One value through the column's format template straight onto the line; through a
// template of one field without reading the template again.
void PrintLine::appendFormatted(std::string& out, const Item& item, const FormatValue& value) {
  if (const double* number = std::get_if<double>(&value); number != nullptr) {
    if (item.numberShape) return appendNumberField(out, *number, *item.numberShape);
  } else if (item.textWidth) {
    return appendTextField(out, std::get<std::string>(value), *item.textWidth);
  }
  appendUsing(out, item.format, std::span<const FormatValue>(&value, 1));
}

}  // namespace kps
