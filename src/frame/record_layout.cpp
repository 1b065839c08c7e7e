/*
 * Turns a layout's table of field runs into byte offsets and uses them to get and set numbered
 * fields in fixed-length records. A DataFile computes its FieldMap once, at construction, and
 * looks field numbers up there. read() copies a record into current_, the setters change only that
 * copy, and write() sends it back whole. writeNumber(), writeText() and writeStored() bypass the
 * copy, so what they write shows in current_ only after another read(). Each of the four writers
 * then raises recordCount_ if the record lies past it.
 */
#include "frame/record_layout.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "frame/located.h"
#include "frame/numeric_value.h"
#include "platform/error.h"

namespace kps {
namespace {

// N belongs here because its bytes are characters, although isNumericKind() counts it as a number:
// text() and setText() accept an N field and setNumber() refuses it.
bool isTextKind(char kind) {
  return kind == 'A' || kind == 'N';
}

// The line stays 0 for number() and text(), which take no source location; the writers pass their
// caller's line.
[[noreturn]] void typeMismatch(int k, const std::string& file, unsigned line = 0) {
  throw Error(err::kTypeMismatch, "field " + std::to_string(k) + " of " + file, line);
}

// The bytes of one field holding `value` (its kind is I, S or D).
void putNumber(Record& record, const FieldView& view, double value, std::source_location where) {
  switch (view.kind) {
    case 'I': {
      double whole = roundToWhole(value);
      // The range is tested after rounding and before the cast, since casting a double outside the
      // int16_t range is undefined. Written as a negated "inside" test, it rejects NaN too, for
      // which both comparisons are false.
      if (!(whole >= INT16_MIN && whole <= INT16_MAX))
        throw Error(err::kOverflow, "integer field " + std::to_string(view.number) + " overflow",
                    where.line());
      record.setInteger(view.offset, static_cast<int16_t>(whole));
      return;
    }
    case 'S':
      record.setSingle(view.offset, value, where);
      return;
    case 'D':
      record.setDouble(view.offset, value, where);
      return;
    default:
      break;
  }
}

}  // namespace

std::string fieldName(const Layout& layout, int number) {
  for (const FieldRun& run : layout.runs) {
    if (number < run.first || number > run.last) continue;
    if (run.name.empty() || run.first == run.last) return std::string(run.name);
    // Numbered by place in the run, not by field number: in a run of fields 5 to 8 named "Qty",
    // field 7 is "Qty 3".
    return std::string(run.name) + " " + std::to_string(number - run.first + 1);
  }
  return {};
}

FieldMap::FieldMap(const Layout& layout) {
  size_t offset = 0;
  for (const FieldRun& run : layout.runs) {
    if (run.first < 1 || run.last < run.first)
      throw std::logic_error("layout " + std::string(layout.title) + ": bad field run");
    size_t size = 0;
    try {
      // An unknown kind letter surfaces here as std::invalid_argument and is rethrown as
      // std::logic_error, so that the message names the layout.
      size = fieldSizeOf(run);
    } catch (const std::invalid_argument& bad) {
      throw std::logic_error("layout " + std::string(layout.title) + ": " + bad.what());
    }
    // Only an A or N run of width 0 gets here with size 0; the binary kinds have fixed sizes.
    if (size == 0) throw std::logic_error("layout " + std::string(layout.title) + ": empty field");
    for (int number = run.first; number <= run.last; ++number) {
      // Runs may come in any number order, so the index grows on demand and the numbers skipped
      // over hold -1, which find() reports as not listed.
      if (static_cast<size_t>(number) >= positionOf_.size())
        positionOf_.resize(static_cast<size_t>(number) + 1, -1);
      if (positionOf_[static_cast<size_t>(number)] >= 0)
        throw std::logic_error("layout " + std::string(layout.title) + " lists field " +
                               std::to_string(number) + " twice");
      // Taken before the push_back, so it is the index the new view is about to get.
      positionOf_[static_cast<size_t>(number)] = static_cast<int>(views_.size());
      views_.push_back(FieldView{number, run.kind, offset, size});
      offset += size;
    }
  }
  if (offset > layout.recordLength)
    throw std::logic_error("layout " + std::string(layout.title) + " needs " +
                           std::to_string(offset) + " bytes of a " +
                           std::to_string(layout.recordLength) + "-byte record");
  usedBytes_ = offset;
}

const FieldView* FieldMap::find(int number) const {
  if (number < 0 || static_cast<size_t>(number) >= positionOf_.size()) return nullptr;
  int position = positionOf_[static_cast<size_t>(number)];
  return position < 0 ? nullptr : &views_[static_cast<size_t>(position)];
}

uint64_t roundedRecordCount(uint64_t fileLength, size_t recordLength) {
  if (recordLength == 0) throw std::invalid_argument("record length 0");
  uint64_t whole = fileLength / recordLength;
  uint64_t rest = fileLength % recordLength;
  // With 128-byte records, 320 bytes give whole 2 and rest 64, and 2 * 64 >= 128 makes 3 records;
  // 319 bytes leave rest 63 and stay at 2.
  return 2 * rest >= recordLength ? whole + 1 : whole;
}

uint64_t countRecords(uint64_t fileLength, size_t recordLength, RecordCounting rule) {
  if (rule == RecordCounting::kNearestRecord) return roundedRecordCount(fileLength, recordLength);
  if (recordLength == 0) throw std::invalid_argument("record length 0");
  return fileLength / recordLength;
}

double numericTextValue(std::string_view text) {
  double value = leadingNumber(text);
  return std::isfinite(value) ? value : 0;
}

DataFile::DataFile(Disk& disk, std::string dosName, const Layout& layout, RecordCounting counting,
                   std::source_location where)
    : DataFile(RecordFile(disk, std::move(dosName), layout.recordLength, where), layout, counting,
               where) {}

DataFile::DataFile(RecordFile file, const Layout& layout, RecordCounting counting,
                   std::source_location where)
    : layout_(&layout), map_(layout), file_(std::move(file)), current_(layout.recordLength) {
  // Asks the member file_ for the length, because the parameter `file` has been moved from by now.
  recordCount_ = countRecords(file_.byteLength(where), layout.recordLength, counting);
}

DataFile DataFile::openForReading(Disk& disk, std::string dosName, const Layout& layout,
                                  RecordCounting counting, std::source_location where) {
  return DataFile(RecordFile::openForReading(disk, std::move(dosName), layout.recordLength, where),
                  layout, counting, where);
}

void DataFile::read(uint64_t n, std::source_location where) {
  // The copy is made only once the file has delivered the record, so a failed read leaves the
  // previous current record in place.
  file_.read(n, current_, where);
}

void DataFile::setRecord(std::string_view bytes) {
  std::string& held = current_.bytes();
  held.assign(bytes.substr(0, layout_->recordLength));
  // current_ must keep exactly the record length, or RecordFile::write() refuses it.
  held.resize(layout_->recordLength, '\0');
}

void DataFile::blank() {
  current_ = Record(layout_->recordLength);
  // Setting an empty text pads the field with spaces. This covers N fields as well; I, S and D
  // fields keep their zero bytes.
  for (const FieldView& view : map_.views())
    if (isTextKind(view.kind)) current_.setText(view.offset, view.size, "");
}

const FieldView& DataFile::mapped(int k) const {
  const FieldView* view = map_.find(k);
  if (view == nullptr)
    throw std::out_of_range("layout " + std::string(layout_->title) + " has no field " +
                            std::to_string(k));
  return *view;
}

FieldValue DataFile::value(int k) const {
  const FieldView* view = map_.find(k);
  if (view == nullptr) return std::string();
  if (view->kind == 'A') return std::string(current().text(view->offset, view->size));
  return numberIn(current(), *view);
}

double DataFile::number(int k) const {
  const FieldView* view = map_.find(k);
  // A field the layout does not list is a mismatch here too, while value() and text() give empty
  // text for it.
  if (view == nullptr || view->kind == 'A') typeMismatch(k, name());
  return numberIn(current(), *view);
}

std::string DataFile::text(int k) const {
  const FieldView* view = map_.find(k);
  if (view == nullptr) return {};
  if (!isTextKind(view->kind)) typeMismatch(k, name());
  return std::string(current().text(view->offset, view->size));
}

void DataFile::setNumber(int k, double value, std::source_location where) {
  const FieldView& view = mapped(k);
  if (isTextKind(view.kind)) typeMismatch(k, name(), where.line());
  putNumber(current_, view, value, where);
}

void DataFile::setText(int k, std::string_view value, std::source_location where) {
  const FieldView& view = mapped(k);
  if (!isTextKind(view.kind)) typeMismatch(k, name(), where.line());
  current_.setText(view.offset, view.size, value);
}

void DataFile::noteWritten(uint64_t n) {
  // The count never goes down here: with 4 records, writing record 10 makes it 10, and rewriting
  // record 2 leaves it alone. A record counts even when just one field of it was written.
  if (n > recordCount_) recordCount_ = n;
}

void DataFile::write(uint64_t n, std::source_location where) {
  file_.write(n, current_, where);
  // Reached only when the write did not throw, so a failed write leaves the count unchanged.
  noteWritten(n);
}

double DataFile::writeNumber(uint64_t n, int k, double value, std::source_location where) {
  const FieldView& view = mapped(k);
  if (isTextKind(view.kind)) typeMismatch(k, name(), where.line());
  // The field is encoded in a buffer of its own, where it starts at 0: a 4-byte field at offset 40
  // fills bytes 0 to 3 of `field`, which writePart() then puts at offset 40 of record n. A value
  // that does not fit throws before the file is touched.
  FieldView alone = view;
  alone.offset = 0;
  Record field(view.size);
  putNumber(field, alone, value, where);
  file_.writePart(n, view.offset, field.bytes(), where);
  noteWritten(n);
  return numberIn(field.view(), alone);
}

void DataFile::writeText(uint64_t n, int k, std::string_view value, std::source_location where) {
  const FieldView& view = mapped(k);
  if (!isTextKind(view.kind)) typeMismatch(k, name(), where.line());
  Record field(view.size);
  // Fills the whole width, so no tail of a longer old text survives in the file.
  field.setText(0, view.size, value);
  file_.writePart(n, view.offset, field.bytes(), where);
  noteWritten(n);
}

void DataFile::writeStored(uint64_t n, const FieldView& view, std::string_view stored,
                           std::source_location where) {
  // writePart() checks only that the bytes stay within the record, so this test is what keeps them
  // off the neighbouring fields. The kind is not examined: the caller must have encoded `stored`
  // for it.
  if (stored.size() != view.size)
    throw std::invalid_argument(std::to_string(stored.size()) + " bytes for field " +
                                std::to_string(view.number) + " of " + name());
  file_.writePart(n, view.offset, stored, where);
  noteWritten(n);
}

}  // namespace kps
