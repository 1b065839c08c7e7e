#pragma once
// The sort key of a report record and the report order of the records.
//
// A record's key is, for each of the template's sort fields 1 to 3 that is not 0, that
// field's key part, followed by the record-number part:
//   - a field of kind A (any letter but N, I, S and D counts as A; the kind is the
//     template's): the field's bytes as stored;
//   - a field of kind N, I, S or D with value v: w = the whole part of v x 1000, then a
//     sign ("-" when v is negative, else "0") and the last 12 digits of |w|, zero-filled;
//     for a negative v every character of these 13 is replaced by 255 minus its code, so
//     negatives sort after zero and positives, and among themselves ascending;
//   - the record number: "0" and its last four digits, zero-filled.
// A single or integer field is multiplied in single precision, as it is stored (2.3 in a
// single gives 2300, not 2299).
//
// The report order is the keys' ascending byte order (a shorter key that is a prefix of a
// longer one first); records with equal keys (possible beyond 9,999 records, as only the
// last four digits of the record number enter the key) keep their record-number order.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/record_layout.h"
#include "frame/sort_key_table.h"
#include "reports/preprocessed_template.h"

namespace kps {

inline constexpr size_t kNumericKeyPartLength = 13;

// The key part of a numeric value (the single-precision rule is the caller's).
std::string numericKeyPart(double value);
// The record-number part: "0" + the last four digits.
std::string recordNumberKeyPart(uint64_t recordNumber);

// Builds the keys of one data file for one template's sort fields.
class SortKeyBuilder {
 public:
  SortKeyBuilder(const PreprocessedTemplate& preprocessed, const DataFile& file);
  bool sorts() const { return sorts_; }
  // Bytes of every key.
  size_t length() const { return length_; }
  // The key of the file's current record, which is record `recordNumber`: for tests (the
  // programs write keys in blocks).
  std::string keyForTesting(const DataFile& file, uint64_t recordNumber) const;
  // The key of record `recordNumber`, whose bytes are `record` (a whole record of the
  // file), written to out[0] to out[length() - 1].
  void write(std::string_view record, uint64_t recordNumber, char* out) const;
  // The keys of `count` records at `records` (whole records back to back), the
  // first record `first`, into `out`: one key after another, length() bytes each.
  void writeKeys(const char* records, size_t recordLength, uint64_t first, size_t count,
                 char* out) const;

 private:
  // A key part as the template and the layout make it, found once: what it is, where its
  // bytes lie in the record and where it goes in the key.
  enum class PartKind : uint8_t {
    kBytes,    // the field's bytes as stored
    kInteger,  // an integer field's numeric part
    kNumber,   // the numeric part of any other numeric field
    kZero,     // the numeric part of a field the layout does not list
  };
  struct KeyPart {
    PartKind kind = PartKind::kBytes;
    size_t at = 0;  // in the key
    const FieldView* view = nullptr;
  };
  std::vector<KeyPart> parts_;  // in key order; a text field the layout does not list has none
  bool sorts_ = false;
  size_t length_ = 0;
};

// The keys of every record of `file`, entry r for record r: the records are read in large
// blocks and each key is built straight into the table. `everyBlockOfRecords` is called
// after every 4,096th record; `everyBlockRead`, when given, with each block as it is read
// (its first record's number, its record count and the whole records back to back).
inline constexpr uint64_t kKeysPerTick = 4096;
using RecordBlockUser = std::function<void(uint64_t first, uint64_t count, const char* records)>;
SortKeyTable buildSortKeys(DataFile& file, const SortKeyBuilder& builder,
                           const std::function<void()>& everyBlockOfRecords,
                           const RecordBlockUser& everyBlockRead = {});

// Orders entries 1 to count of `keys` ascending, carrying `order` along: afterwards
// order[i] is the entry of `order` (as it was) whose key comes i-th. Equal keys keep
// their entry order. Entry 0 of both is not used. O(n log n) for any keys.
void sortRecordOrder(const SortKeyTable& keys, std::vector<int32_t>& order, size_t count);
// The same for keys that are not needed afterwards: the sort may use their table as its
// own room, so their bytes are undefined when it returns.
void sortRecordOrder(SortKeyTable&& keys, std::vector<int32_t>& order, size_t count);

}  // namespace kps
