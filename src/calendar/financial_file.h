#pragma once
// The store's financial file KPDFIN (DataPath + "KPDFIN." + StoreNumber): a record file of
// 430-byte day records, record k being day k of the fiscal year (record 1 is the first
// day; a day's record number is its serial day number minus the first day's, plus 1).
//
// Day record layout: kFinancialLayout below, the one declaration of these records. Fields
// 1-10 are the double totals, 11-85 the single totals; then reserved texts 86-89, the day
// flags 90 (in record 1 its character 2 is the posting orientation, "A", "D", "W"), the
// stored date YYYYMMDD 91 ("00000000" beyond the defined periods), the period number 92
// (1-20, 0 beyond), the week within the year 93 (0 beyond), the day name 94 ("FRI" ...
// "THU"), 95 "C" on the current date's record, 96 " " up to the current date, "F" after
// it, "Z" beyond the defined periods, 97 reserved (a space), 98 "C" current period, "P"
// previous period. The byte after field 98 is reserved, 00, never changed, and the rest
// of the record is filler no program sets; no field covers them.
// Fields 91-96 and 98 are the calendar fields: only the periods editor writes them; the
// other programs change totals only.
//
// The tail of a day record is its last tenth (the end of field 89, and fields 90-98 with
// the bytes after them): the file seen as records of a tenth of a day record, whose record
// 10 x k is the tail of day record k.
// Saving the calendar reads and writes day records through this view only, so the totals
// are never read or rewritten while saving.

#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "calendar/dates.h"
#include "frame/record.h"
#include "frame/record_file.h"
#include "frame/record_layout.h"
#include "platform/disk.h"

namespace kps {

class Runtime;

inline constexpr std::string_view kFinancialFileBase = "KPDFIN";
inline constexpr size_t kDayRecordLength = 430;
inline constexpr FieldRun kFinancialRuns[] = {
    {1, 10, 'D', 8},
    {11, 85, 'S', 4},
    {86, 86, 'A', 1, "RESERVED 86"},
    {87, 87, 'A', 1, "RESERVED 87"},
    {88, 88, 'A', 1, "RESERVED 88"},
    {89, 89, 'A', 10, "RESERVED 89"},
    {90, 90, 'A', 10, "DAY FLAGS"},
    {91, 91, 'A', 8, "DATE"},
    {92, 92, 'I', 2, "PERIOD"},
    {93, 93, 'I', 2, "WEEK"},
    {94, 94, 'A', 3, "DAY NAME"},
    {95, 95, 'A', 1, "CURRENT DATE MARK"},
    {96, 96, 'A', 1, "DAY STATUS"},
    {97, 97, 'A', 1, "RESERVED 97"},
    {98, 98, 'A', 1, "PERIOD MARK"},
};
inline constexpr Layout kFinancialLayout{"Financial", kDayRecordLength, kFinancialFileBase,
                                         kFinancialRuns};

inline constexpr int kLastDoubleTotal = kFinancialRuns[0].last;      // fields 1-10: doubles
inline constexpr int kFinancialTotalCount = kFinancialRuns[1].last;  // 11-85: singles
inline constexpr int kFiscalYearDays = 450;  // the longest fiscal year, in days

// How many blank records a program writes into an empty financial file.
inline constexpr int kEditorBlankRecords = 450;    // periods editor, totals editor
inline constexpr int kTransferBlankRecords = 500;  // transfer job

// Posting orientation (record 1, field 90, character 2); a space means not defined.
inline constexpr char kOrientationAutopoll = 'A';
inline constexpr char kOrientationDaily = 'D';
inline constexpr char kOrientationWeekly = 'W';

// Day status (field 96).
inline constexpr char kDayReached = ' ';     // on or before the current date
inline constexpr char kDayAhead = 'F';       // after the current date
inline constexpr char kDayBeyondYear = 'Z';  // beyond the defined periods

// Marks of field 95 (current date) and field 98 (period).
inline constexpr char kCurrentMark = 'C';
inline constexpr char kPreviousPeriodMark = 'P';

// The tail view.
inline constexpr size_t kDayTailLength = kDayRecordLength / 10;
inline constexpr size_t kDayTailOffset = kDayRecordLength - kDayTailLength;

// The day record's fields by name, placed by the layout.
namespace day_field {
inline constexpr FieldSpan kReserved86 = fieldSpan(kFinancialLayout, 86);
inline constexpr FieldSpan kReserved87 = fieldSpan(kFinancialLayout, 87);
inline constexpr FieldSpan kReserved88 = fieldSpan(kFinancialLayout, 88);
inline constexpr FieldSpan kReserved89 = fieldSpan(kFinancialLayout, 89);
inline constexpr FieldSpan kDayFlags = fieldSpan(kFinancialLayout, 90);
inline constexpr int kDateField = 91;
inline constexpr FieldSpan kDate = fieldSpan(kFinancialLayout, kDateField);
inline constexpr FieldSpan kPeriod = fieldSpan(kFinancialLayout, 92);
inline constexpr FieldSpan kWeek = fieldSpan(kFinancialLayout, 93);
inline constexpr FieldSpan kDayName = fieldSpan(kFinancialLayout, 94);
inline constexpr FieldSpan kCurrent = fieldSpan(kFinancialLayout, 95);
inline constexpr FieldSpan kStatus = fieldSpan(kFinancialLayout, 96);
inline constexpr FieldSpan kReserved97 = fieldSpan(kFinancialLayout, 97);
inline constexpr FieldSpan kPeriodMark = fieldSpan(kFinancialLayout, 98);
inline constexpr size_t kOrientationInFlags = 1;  // character 2 of field 90
}  // namespace day_field

// Offset of financial total `field` (1-85), from the layout. Throws std::out_of_range for
// any other number.
size_t totalOffset(int field);
bool isDoubleTotal(int field);  // fields 1-10

// One day record, or only its tail. Every view reads and writes the bytes it holds; the
// totals and fields 86-89 exist only in a whole record (asking a tail for them throws
// std::logic_error). Bytes no view touches stay as they were read.
class DayRecord {
 public:
  // A whole record of 430 bytes as read from the file.
  explicit DayRecord(Record record);
  // A tail of 43 bytes as read through the tail view.
  static DayRecord tail(std::string bytes);
  // A blank record: every total 0, fields 92 and 93 0, field 99 the byte 00, every other
  // text field spaces (the filler is 00 too).
  static DayRecord blank();

  bool isTail() const { return base_ != 0; }
  const Record& record() const { return record_; }
  const std::string& bytes() const { return record_.bytes(); }

  // Totals 1-85: doubles for 1-10, singles for 11-85 (setting a single may throw Error 6).
  double total(int field) const;
  void setTotal(int field, double value);
  // Every total 0, fields 86-90 and 97 spaces (the calendar fields are kept). Field 90 goes
  // too, so this clears the posting orientation in record 1.
  void clearTotals();

  std::string dayFlags() const;  // field 90
  void setDayFlags(std::string_view flags);
  char postingOrientation() const;  // character 2 of field 90
  void setPostingOrientation(char orientation);

  std::string storedDate() const;  // field 91, YYYYMMDD as it stands
  void setStoredDate(std::string_view stored);
  DateParts date() const;  // field 91 read as a stored date (not set when it is no date)
  int period() const;      // field 92
  void setPeriod(int period);
  int week() const;  // field 93
  void setWeek(int week);
  std::string dayName() const;  // field 94
  void setDayName(std::string_view name);
  char currentMark() const;  // field 95
  void setCurrentMark(char mark);
  char status() const;  // field 96
  void setStatus(char status);
  char periodMark() const;  // field 98
  void setPeriodMark(char mark);

 private:
  DayRecord(Record record, size_t base) : record_(std::move(record)), base_(base) {}
  size_t at(FieldSpan field) const;
  char charAt(FieldSpan field) const;
  void setChar(FieldSpan field, char value);
  void requireWhole() const;

  Record record_;
  size_t base_;  // offset within the day record of the first byte held
};

// The financial file of one store, open for reading and writing.
class FinancialFile {
 public:
  // Opens the file (created empty when it does not exist). See openFinancialFile() for
  // the creation of the blank records.
  FinancialFile(Disk& disk, std::string dosName,
                std::source_location where = std::source_location::current());

  // DataPath + "KPDFIN." + StoreNumber of a context.
  static std::string nameFor(const SharedContext& context);

  const std::string& name() const { return file_.name(); }
  // Whole day records in the file.
  uint64_t recordCount() { return file_.recordCount(); }
  // Fewer than one whole record: the file is to be created before use.
  bool isEmpty() { return recordCount() < 1; }

  // Day record k (from 1); a record beyond the end reads as zero bytes.
  DayRecord read(uint64_t day, std::source_location where = std::source_location::current());
  void write(uint64_t day, const DayRecord& record,
             std::source_location where = std::source_location::current());
  // The tail of day record k, through the 43-byte view: one read or write of 43 bytes.
  DayRecord readTail(uint64_t day, std::source_location where = std::source_location::current());
  void writeTail(uint64_t day, const DayRecord& tail,
                 std::source_location where = std::source_location::current());

  // Writes blank records after the last whole one until the file holds `days` records (a
  // torn last record is overwritten). Does nothing for a file that long already.
  void extendWithBlankRecords(uint64_t days,
                              std::source_location where = std::source_location::current());

  // The bytes of every whole record (a torn last record is left out).
  std::string wholeRecordBytes(std::source_location where = std::source_location::current());
  // Replaces the whole file with `bytes` in one step (a temporary file beside it, renamed
  // in), so that a failure or a kill at any point leaves the old file or the new one; the
  // file is open on the new contents afterwards.
  void replaceWith(const std::string& bytes,
                   std::source_location where = std::source_location::current());

  // The record file below, for its counters.
  RecordFile& records() { return file_; }

 private:
  Disk* disk_;
  RecordFile file_;
};

// Writes a file of `count` blank day records in place of `dosName` (through a temporary
// file and a rename, so that a failure leaves no half-made file behind).
void writeBlankFinancialFile(Disk& disk, const std::string& dosName, int count,
                             std::source_location where = std::source_location::current());

// Opens a financial file; when it holds no whole record, it is first made anew with
// `blankRecords` blank records. `beforeCreate` and `afterCreate`, when given, run around
// the creation (the interactive programs show a notice there).
FinancialFile openFinancialFile(Disk& disk, const std::string& dosName, int blankRecords,
                                const std::function<void()>& beforeCreate = {},
                                const std::function<void()>& afterCreate = {},
                                std::source_location where = std::source_location::current());

// The interactive programs' way: the current store's file, created with `blankRecords`
// blank records when empty while "Initializing system financial file.  Please stand by..."
// blinks at row 23, column 1 (normal foreground + 16); the line is blanked afterwards.
FinancialFile openFinancialFileWithNotice(
    Runtime& runtime, int blankRecords,
    std::source_location where = std::source_location::current());

inline constexpr std::string_view kInitializingFinancialFile =
    "Initializing system financial file.  Please stand by...";

}  // namespace kps
