/*
 * Reads and writes the store's day records as raw bytes, each field placed by the offsets of the
 * shared layout. A DayRecord holds either all 430 bytes or the 43-byte tail, and its base_ tells
 * the two apart and shifts field offsets to match. FinancialFile moves those records to and from
 * disk and rejects a tail where a whole record belongs, and the reverse. Programs come in through
 * openFinancialFile, which builds the blank records first when the file holds no whole one.
 */
#include "calendar/financial_file.h"

#include <stdexcept>

#include "frame/located.h"
#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "frame/store_file_name.h"
#include "frame/text_file.h"
#include "platform/screen.h"

namespace kps {
namespace {

// Fields a blank record fills with spaces. The numeric fields 92 and 93 must stay off this list,
// as spaces there would read as a nonzero integer.
constexpr FieldSpan kTextFields[] = {
    day_field::kReserved86, day_field::kReserved87, day_field::kReserved88, day_field::kReserved89,
    day_field::kDayFlags,   day_field::kDate,       day_field::kDayName,    day_field::kCurrent,
    day_field::kStatus,     day_field::kReserved97, day_field::kPeriodMark,
};

// The fields that resetting a day's totals blanks besides the totals.
constexpr FieldSpan kClearedWithTotals[] = {
    day_field::kReserved86, day_field::kReserved87, day_field::kReserved88,
    day_field::kReserved89, day_field::kDayFlags,   day_field::kReserved97,
};

// The layout also describes fields 86-98, so a lookup alone would accept those numbers as totals.
void checkTotalNumber(int field) {
  if (field < 1 || field > kFinancialTotalCount)
    throw std::out_of_range("financial field " + std::to_string(field) + " is no total");
}

// Builds all records in memory so that the file can be written with one call: 450 records give
// 193,500 bytes. The count must not be negative, because the cast to size_t would make the
// reservation enormous.
std::string blankRecordBytes(int count) {
  const DayRecord blank = DayRecord::blank();
  const std::string& one = blank.bytes();
  std::string bytes;
  bytes.reserve(one.size() * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) bytes += one;
  return bytes;
}

}  // namespace

// Field 11 follows ten 8-byte doubles and so starts at 80; field 85 starts at 80 + 74 x 4 = 376.
size_t totalOffset(int field) {
  checkTotalNumber(field);
  return fieldSpan(kFinancialLayout, field).offset;
}

// Does no range check: 0 or 86 gives false, just as a single does. total() and setTotal() call
// totalOffset() first, which throws for such numbers.
bool isDoubleTotal(int field) {
  return field >= 1 && field <= kLastDoubleTotal;
}

// The check looks at record_ because the parameter has already been moved from.
DayRecord::DayRecord(Record record) : record_(std::move(record)), base_(0) {
  if (record_.size() != kDayRecordLength)
    throw std::invalid_argument("a day record has " + std::to_string(kDayRecordLength) +
                                " bytes, not " + std::to_string(record_.size()));
}

DayRecord DayRecord::tail(std::string bytes) {
  if (bytes.size() != kDayTailLength)
    throw std::invalid_argument("a day record's tail has " + std::to_string(kDayTailLength) +
                                " bytes, not " + std::to_string(bytes.size()));
  // The private constructor is used here because the public one insists on 430 bytes.
  return DayRecord(Record(std::move(bytes)), kDayTailOffset);
}

DayRecord DayRecord::blank() {
  DayRecord blank{Record(kDayRecordLength)};
  for (const FieldSpan& field : kTextFields) blank.record_.setText(field.offset, field.width, "");
  // Totals, fields 92 and 93 and field 99 stay zero bytes: 0 in every encoding.
  return blank;
}

// Turns an offset in the day record into one in the bytes held. The date starts at 403, so a tail,
// which begins at 387, has it at 16. Field 89 starts at 383 and is refused; without the check the
// unsigned subtraction would wrap round.
size_t DayRecord::at(FieldSpan field) const {
  if (field.offset < base_)
    throw std::logic_error("field at " + std::to_string(field.offset) +
                           " lies outside the tail of a day record");
  return field.offset - base_;
}

// The totals are addressed without at(), so this guard is what stops a tail's bytes from being
// read or overwritten as totals.
void DayRecord::requireWhole() const {
  if (isTail()) throw std::logic_error("the totals are not part of a day record's tail");
}

char DayRecord::charAt(FieldSpan field) const {
  return record_.text(at(field), 1)[0];
}

void DayRecord::setChar(FieldSpan field, char value) {
  record_.setText(at(field), 1, std::string_view(&value, 1));
}

double DayRecord::total(int field) const {
  requireWhole();
  const size_t offset = totalOffset(field);
  return isDoubleTotal(field) ? record_.dbl(offset) : record_.single(offset);
}

void DayRecord::setTotal(int field, double value) {
  requireWhole();
  const size_t offset = totalOffset(field);
  if (isDoubleTotal(field)) {
    record_.setDouble(offset, value);
  } else {
    record_.setSingle(offset, value);
  }
}

void DayRecord::clearTotals() {
  requireWhole();
  for (int field = 1; field <= kFinancialTotalCount; ++field) setTotal(field, 0);
  // Plain offsets are right here without at(), since requireWhole() has made sure that base_ is 0.
  for (const FieldSpan& field : kClearedWithTotals) record_.setText(field.offset, field.width, "");
}

std::string DayRecord::dayFlags() const {
  return record_.text(at(day_field::kDayFlags), day_field::kDayFlags.width);
}

void DayRecord::setDayFlags(std::string_view flags) {
  record_.setText(at(day_field::kDayFlags), day_field::kDayFlags.width, flags);
}

char DayRecord::postingOrientation() const {
  return dayFlags()[day_field::kOrientationInFlags];
}

// Rewrites the whole field with one character changed, so the other nine flags survive. It works
// on a tail too, as field 90 lies inside it.
void DayRecord::setPostingOrientation(char orientation) {
  std::string flags = dayFlags();
  flags[day_field::kOrientationInFlags] = orientation;
  setDayFlags(flags);
}

std::string DayRecord::storedDate() const {
  return record_.text(at(day_field::kDate), day_field::kDate.width);
}

void DayRecord::setStoredDate(std::string_view stored) {
  record_.setText(at(day_field::kDate), day_field::kDate.width, stored);
}

// A record beyond the defined periods holds "00000000", which gives a date whose isSet() is false.
DateParts DayRecord::date() const {
  return readStoredDate(storedDate());
}

int DayRecord::period() const {
  return record_.integer(at(day_field::kPeriod));
}

void DayRecord::setPeriod(int period) {
  // The field is a 16-bit integer, so a value outside -32768 to 32767 would be changed by the
  // cast.
  record_.setInteger(at(day_field::kPeriod), static_cast<int16_t>(period));
}

int DayRecord::week() const {
  return record_.integer(at(day_field::kWeek));
}

void DayRecord::setWeek(int week) {
  record_.setInteger(at(day_field::kWeek), static_cast<int16_t>(week));
}

std::string DayRecord::dayName() const {
  return record_.text(at(day_field::kDayName), day_field::kDayName.width);
}

void DayRecord::setDayName(std::string_view name) {
  record_.setText(at(day_field::kDayName), day_field::kDayName.width, name);
}

char DayRecord::currentMark() const {
  return charAt(day_field::kCurrent);
}

void DayRecord::setCurrentMark(char mark) {
  setChar(day_field::kCurrent, mark);
}

char DayRecord::status() const {
  return charAt(day_field::kStatus);
}

void DayRecord::setStatus(char status) {
  setChar(day_field::kStatus, status);
}

char DayRecord::periodMark() const {
  return charAt(day_field::kPeriodMark);
}

void DayRecord::setPeriodMark(char mark) {
  setChar(day_field::kPeriodMark, mark);
}

// The disk is kept by pointer for replaceWith(), so it must outlive this object.
FinancialFile::FinancialFile(Disk& disk, std::string dosName, std::source_location where)
    : disk_(&disk), file_(disk, std::move(dosName), kDayRecordLength, where) {}

std::string FinancialFile::nameFor(const SharedContext& context) {
  return storeFileName(context.DataPath, kFinancialFileBase, context.StoreNumber);
}

// A record read from beyond the end differs from DayRecord::blank(): its text fields hold zero
// bytes, not spaces.
DayRecord FinancialFile::read(uint64_t day, std::source_location where) {
  return DayRecord(file_.read(day, where));
}

void FinancialFile::write(uint64_t day, const DayRecord& record, std::source_location where) {
  if (record.isTail()) throw std::logic_error("a tail written as a whole day record");
  file_.write(day, record.record(), where);
}

DayRecord FinancialFile::readTail(uint64_t day, std::source_location where) {
  // For day 2 this covers bytes 817-859 of the file: 430 for day 1, plus 387.
  return DayRecord::tail(file_.readPart(day, kDayTailOffset, kDayTailLength, where));
}

void FinancialFile::writeTail(uint64_t day, const DayRecord& tail, std::source_location where) {
  if (!tail.isTail()) throw std::logic_error("a whole day record written as a tail");
  file_.writePart(day, kDayTailOffset, tail.bytes(), where);
}

void FinancialFile::extendWithBlankRecords(uint64_t days, std::source_location where) {
  const DayRecord blank = DayRecord::blank();
  // With 448 whole records and days = 450, records 449 and 450 are written.
  for (uint64_t day = recordCount() + 1; day <= days; ++day) write(day, blank, where);
}

std::string FinancialFile::wholeRecordBytes(std::source_location where) {
  std::string bytes;
  const uint64_t count = recordCount();
  bytes.reserve(count * kDayRecordLength);
  for (uint64_t day = 1; day <= count; ++day) bytes += file_.read(day, where).bytes();
  return bytes;
}

void FinancialFile::replaceWith(const std::string& bytes, std::source_location where) {
  // Copied because name() refers into file_, which is assigned anew below.
  const std::string dosName = name();
  replaceFile(
      *disk_, dosName, [&](DiskFile& file) { file.writeAt(0, bytes.data(), bytes.size()); }, where);
  // Reopened only after the replacement has succeeded; if replaceFile throws, file_ is left as it
  // was.
  file_ = RecordFile(*disk_, dosName, kDayRecordLength, where);
}

void writeBlankFinancialFile(Disk& disk, const std::string& dosName, int count,
                             std::source_location where) {
  const std::string bytes = blankRecordBytes(count);
  replaceFile(
      disk, dosName, [&](DiskFile& file) { file.writeAt(0, bytes.data(), bytes.size()); }, where);
}

FinancialFile openFinancialFile(Disk& disk, const std::string& dosName, int blankRecords,
                                const std::function<void()>& beforeCreate,
                                const std::function<void()>& afterCreate,
                                std::source_location where) {
  // Asked before FinancialFile is constructed, since that would create a missing file empty. A
  // file of 430 bytes or more is opened as it stands, even with fewer than blankRecords records.
  const bool empty =
      atLocation(where, [&] { return missingOrShorter(disk, dosName, kDayRecordLength); });
  if (empty) {
    // Calling an empty std::function throws, hence the tests. If the creation throws, afterCreate
    // does not run.
    if (beforeCreate) beforeCreate();
    writeBlankFinancialFile(disk, dosName, blankRecords, where);
    if (afterCreate) afterCreate();
  }
  return FinancialFile(disk, dosName, where);
}

FinancialFile openFinancialFileWithNotice(Runtime& runtime, int blankRecords,
                                          std::source_location where) {
  Screen& screen = runtime.screen();
  const SharedContext& context = runtime.context();
  const auto showNotice = [&] {
    screen.locate(23, 1);
    screen.color(static_cast<int>(context.NormalFg) + 16, static_cast<int>(context.NormalBg));
    screen.print(kInitializingFinancialFile);
    setColours(runtime, ColourPair::kNormal);
    // Presented at once so that the notice is visible while the file is being written.
    runtime.platform().display.present(screen);
  };
  const auto blankNotice = [&] {
    screen.locate(23, 1);
    screen.print(std::string(kInitializingFinancialFile.size(), ' '));
  };
  return openFinancialFile(runtime.disk(), FinancialFile::nameFor(context), blankRecords,
                           showNotice, blankNotice, where);
}

}  // namespace kps
