#pragma once
// The suite's one vocabulary for record layouts: every record file's layout is declared
// once, by the subsystem that owns the file, as a table of field runs, and every reader
// takes its offsets from that table (fieldSpan() at compile time, a FieldMap at run time).
//
// Record layouts by field number. A layout is a table of runs of fields (fields first to
// last of one kind and width); the fields lie back to back from offset 0 in the order the
// table lists them, which need not be field-number order. The field map computed from it
// gives each listed field number its byte range; bytes after the last listed field belong
// to no field and are never read or written through the map.
//
// Kinds, by the letter that names them:
//   A  text: the bytes as stored (space-padded)     width bytes
//   N  numeric text: the numeric value of the text  width bytes
//   I  16-bit signed little-endian integer          2 bytes
//   S  MBF single                                   4 bytes
//   D  MBF double                                   8 bytes
//
// A DataFile is a record file opened through a layout: its record count, the current
// record, and the value of field k of that record. Programs name fields by number and
// never by offset.

#include <array>
#include <cstdint>
#include <optional>
#include <source_location>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "frame/output_format.h"
#include "frame/record.h"
#include "frame/record_file.h"
#include "platform/disk.h"

namespace kps {

// The byte size of a kind is found by the kind letter's position in the first string,
// in the digit string below it; 0 means the field takes its width.
inline constexpr std::string_view kFieldKindLetters = "ANISD";
inline constexpr std::string_view kFieldKindSizes = "00248";

// Bytes a field of kind `letter` takes (0: its width). Throws std::invalid_argument for a
// letter that names no kind.
constexpr size_t fieldKindSize(char letter) {
  size_t position = kFieldKindLetters.find(letter);
  if (letter == '\0' || position == std::string_view::npos)
    throw std::invalid_argument(std::string("no field kind '") + letter + "'");
  return static_cast<size_t>(kFieldKindSizes[position] - '0');
}

// A field that holds a number (every kind but A, the text).
constexpr bool isNumericKind(char kind) {
  return kind == 'N' || kind == 'I' || kind == 'S' || kind == 'D';
}

// One row of a layout table: fields `first` to `last`, each of kind `kind` and width
// `width` (the width matters only for the kinds whose size is 0). `name`, where the owner
// gives one, is what the fields are called outside the programs (an export's column
// heading): a run of one field is `name`, a longer run `name` and the field's place in
// the run from 1.
struct FieldRun {
  int first = 0;
  int last = 0;
  char kind = 'A';
  size_t width = 0;
  std::string_view name{};
};

struct Layout {
  std::string_view title;
  size_t recordLength = 0;
  std::string_view stem;  // file-name stem
  std::span<const FieldRun> runs;
};

// Where one field lies in a record: its first byte and its byte count.
struct FieldSpan {
  size_t offset;
  size_t width;
};

// Bytes each field of `run` takes.
constexpr size_t fieldSizeOf(const FieldRun& run) {
  size_t size = fieldKindSize(run.kind);
  return size == 0 ? run.width : size;
}

// The place of field `number` in the records of `layout`. Throws std::out_of_range for a
// field the layout does not list; used in constant expressions, that is a compile error.
constexpr FieldSpan fieldSpan(const Layout& layout, int number) {
  size_t offset = 0;
  for (const FieldRun& run : layout.runs) {
    const size_t size = fieldSizeOf(run);
    if (number >= run.first && number <= run.last)
      return {offset + size * static_cast<size_t>(number - run.first), size};
    offset += size * static_cast<size_t>(run.last - run.first + 1);
  }
  throw std::out_of_range("layout " + std::string(layout.title) + " has no field " +
                          std::to_string(number));
}

// The kind letter of field `number` of `layout` (std::out_of_range as for fieldSpan()).
constexpr char fieldKind(const Layout& layout, int number) {
  for (const FieldRun& run : layout.runs)
    if (number >= run.first && number <= run.last) return run.kind;
  throw std::out_of_range("layout " + std::string(layout.title) + " has no field " +
                          std::to_string(number));
}

// The places of fields 1 to Count, indexed by field number (index 0 is unused, {0, 0}).
template <size_t Count>
constexpr std::array<FieldSpan, Count + 1> fieldSpans(const Layout& layout) {
  std::array<FieldSpan, Count + 1> spans{};
  for (size_t k = 1; k <= Count; ++k) spans[k] = fieldSpan(layout, static_cast<int>(k));
  return spans;
}

// The owner's name of field `number` ("" for a field of a run without a name).
std::string fieldName(const Layout& layout, int number);

// The end of the last listed field: the bytes of a record that the layout's fields cover.
constexpr size_t usedBytesOf(const Layout& layout) {
  size_t offset = 0;
  for (const FieldRun& run : layout.runs)
    offset += fieldSizeOf(run) * static_cast<size_t>(run.last - run.first + 1);
  return offset;
}

// The text of the field at `span` of `record`, and setting it (cut or space-padded).
inline std::string fieldText(const Record& record, FieldSpan span) {
  return record.text(span.offset, span.width);
}
inline void setFieldText(Record& record, FieldSpan span, std::string_view text) {
  record.setText(span.offset, span.width, text);
}

// Where one field lies in a record.
struct FieldView {
  int number = 0;
  char kind = 'A';
  size_t offset = 0;
  size_t size = 0;
};

class FieldMap {
 public:
  // Places the fields of `layout`. Throws std::logic_error for a layout that lists a field
  // twice, names an unknown kind or reaches past its record length.
  explicit FieldMap(const Layout& layout);

  // The field's place, or nullptr for a field number the layout does not list.
  const FieldView* find(int number) const;
  // Every listed field, in layout order.
  const std::vector<FieldView>& views() const { return views_; }
  // The end of the last listed field: the bytes of a record that fields cover.
  size_t usedBytes() const { return usedBytes_; }

 private:
  std::vector<FieldView> views_;
  std::vector<int> positionOf_;  // by field number: index into views_, or -1
  size_t usedBytes_ = 0;
};

// The records of a file: its length over the record length, rounded to the nearest whole
// number, so a trailing fragment of more than half a record counts as one more (exactly
// half counts too).
uint64_t roundedRecordCount(uint64_t fileLength, size_t recordLength);

// How a program counts the records of a file whose length is not a whole number of
// records. Each opening names its rule.
enum class RecordCounting {
  kWholeRecords,   // a trailing fragment is no record
  kNearestRecord,  // rounded as the report writer counts (roundedRecordCount())
};

uint64_t countRecords(uint64_t fileLength, size_t recordLength, RecordCounting rule);

// The numeric value of an N field's text (the frame's leadingNumber), 0 when it is beyond
// the range of a double.
double numericTextValue(std::string_view text);

// A field's value: a number for N, I, S and D, the stored text for A.
using FieldValue = FormatValue;

class DataFile {
 public:
  // Opens `dosName` (created empty when missing) with the layout's record length and
  // counts its records by `counting`. `layout` must outlive the DataFile.
  DataFile(Disk& disk, std::string dosName, const Layout& layout, RecordCounting counting,
           std::source_location where = std::source_location::current());
  // The same for a reader that never writes: the file is opened read-only.
  static DataFile openForReading(Disk& disk, std::string dosName, const Layout& layout,
                                 RecordCounting counting,
                                 std::source_location where = std::source_location::current());

  const std::string& name() const { return file_.name(); }
  const Layout& layout() const { return *layout_; }
  const FieldMap& fields() const { return map_; }
  size_t recordLength() const { return layout_->recordLength; }
  // Counted when the file was opened; a write past the last record raises it.
  uint64_t recordCount() const { return recordCount_; }

  // Makes record n (from 1) the current record. Bytes beyond the end of the file read as
  // zero bytes.
  void read(uint64_t n, std::source_location where = std::source_location::current());
  // Record n where it lies in the block buffer, for a loop that only looks at fields: the
  // current record is not touched (it is always a copy of its own), and the view is valid
  // until the next read or write of this file. Bytes beyond the end of the file read as
  // zero bytes.
  RecordView view(uint64_t n, std::source_location where = std::source_location::current()) {
    return file_.view(n, where);
  }
  // Record n when the block buffer holds it already, else nothing (RecordFile::viewIfHeld()).
  std::optional<RecordView> viewIfHeld(uint64_t n) const { return file_.viewIfHeld(n); }
  // The whole file in memory (RecordFile::mapWhole()).
  FileMapping mapWhole(std::source_location where = std::source_location::current()) {
    return file_.mapWhole(where);
  }
  // Records `first` to `first + count - 1` back to back into `out`, in one read; the
  // current record is not touched.
  void readRecords(uint64_t first, uint64_t count, char* out,
                   std::source_location where = std::source_location::current()) {
    file_.readRecords(first, count, out, where);
  }
  // Makes the current record a fresh one: zero bytes, spaces in the text fields.
  void blank();
  // Makes `bytes`, a record of this file read before, the current record (cut or
  // zero-filled to the record length).
  void setRecord(std::string_view bytes);
  // The current record, always a copy of its own: nothing another read, a write or a
  // mapping's end does changes it. (A loop that only looks at records in place reads
  // views: view(), or the ordered reader of the report writer.)
  const Record& record() const { return current_; }
  std::string_view bytes() const { return current_.bytes(); }
  RecordView current() const { return RecordView(bytes()); }

  // Field k of the current record. A field number the layout does not list reads as
  // empty text. number() of a text field (A) and text() of a numeric field (I, S, D) are a
  // type mismatch (13); text() of an N field is its stored text.
  FieldValue value(int k) const;
  double number(int k) const;
  std::string text(int k) const;
  // The numeric value of the field at `view` (found once through fields()), for a loop
  // over many records: by its kind, an A field as a numeric text.
  // Where field k lies, for a loop that reads it from many records. A field the layout
  // does not list is a fault of the program and throws std::out_of_range.
  const FieldView& mapped(int k) const;
  double number(const FieldView& view) const { return numberIn(current(), view); }
  // The same of any record of this file's layout (current() taken once for many fields).
  [[gnu::always_inline]] static double numberIn(RecordView record, const FieldView& view) {
    switch (view.kind) {  // the binary kinds inline: a report reads them by the million
      case 'S':
        return record.single(view.offset);
      case 'D':
        return record.dbl(view.offset);
      case 'I':
        return record.integer(view.offset);
      default:
        return numericTextValue(record.text(view.offset, view.size));
    }
  }

  // Sets field k of the current record. A number goes into an I, S or D field (an integer
  // is rounded to whole; a value too large for the field is an overflow, 6, and leaves
  // the field as it was); a text into an A or N field (cut or space-padded). The other
  // pairings are a type mismatch (13). Writing a field the layout does not list is a
  // fault of the program and throws std::out_of_range.
  void setNumber(int k, double value, std::source_location where = std::source_location::current());
  void setText(int k, std::string_view value,
               std::source_location where = std::source_location::current());

  // Writes the current record as record n.
  void write(uint64_t n, std::source_location where = std::source_location::current());
  // Writes kept in the block buffer and written together (RecordFile::deferWrites()); a
  // program that defers them calls flush() before it reports its work done.
  void deferWrites() { file_.deferWrites(); }
  void flush(std::source_location where = std::source_location::current()) { file_.flush(where); }
  // Writes field k of record n alone, leaving every other byte of the file as it is; the
  // current record is not touched. The rules of setNumber()/setText() apply, and on a
  // failure nothing is written. writeNumber() returns the value as the field now holds it.
  double writeNumber(uint64_t n, int k, double value,
                     std::source_location where = std::source_location::current());
  void writeText(uint64_t n, int k, std::string_view value,
                 std::source_location where = std::source_location::current());
  // Writes the field at `view` (found once through fields()) of record n as `stored`,
  // bytes in the field's own form (as a Record of the layout holds them): for a value
  // encoded once and written to many records. A size other than the field's is a fault of
  // the program and throws std::invalid_argument.
  void writeStored(uint64_t n, const FieldView& view, std::string_view stored,
                   std::source_location where = std::source_location::current());

 private:
  DataFile(RecordFile file, const Layout& layout, RecordCounting counting,
           std::source_location where);
  void noteWritten(uint64_t n);
  Record& changedCurrent() { return current_; }

  const Layout* layout_;
  FieldMap map_;
  RecordFile file_;
  Record current_;
  uint64_t recordCount_ = 0;
};

}  // namespace kps
