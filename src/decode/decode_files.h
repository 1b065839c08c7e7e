#pragma once
// Record layouts of the files the nightly decode works over: the poll date file, the
// store's hourly file and its day-part stock file, with the set-up files it shares
// (communications parameters, store control, system file) named here too. Offsets count
// from 0.

#include <array>
#include <cstddef>
#include <string_view>

#include "frame/record_layout.h"
#include "frame/setup_files.h"

namespace kps::decode {

// The set-up files the queue shares with start-up and the editors.
using setup::kCodesField;
using setup::kCommFieldCount;
using setup::kCommFields;
using setup::kCommParameterFile;
using setup::kCommRecordLength;
using setup::kDecodeFlagField;
using setup::kPayrollDayField;
using setup::kProgramField;
using setup::kStoreField;

// The queue's device table has room for this many devices (rows 1-32).
inline constexpr size_t kMaxDevices = 32;

// The device table row a DeviceIndex names: a whole number 1-32, else 0 (no row).
inline size_t deviceRowOf(float deviceIndex) {
  if (!(deviceIndex >= 1 && deviceIndex <= static_cast<float>(kMaxDevices))) return 0;
  auto row = static_cast<size_t>(deviceIndex);
  return static_cast<float>(row) == deviceIndex ? row : 0;
}

// KPDPDATE: DataPath + "KPDPDATE", records of 128 bytes; record 1 holds the poll date as
// "MMDD" at offset 0 and "YY" at offset 4. The polling programs write it.
inline constexpr std::string_view kPollDateFile = "KPDPDATE";
inline constexpr size_t kPollDateRecordLength = 128;
inline constexpr FieldRun kPollDateRuns[] = {{1, 1, 'A', 4, "POLL MMDD"},
                                             {2, 2, 'A', 2, "POLL YY"}};
inline constexpr Layout kPollDateLayout{"POLL DATE", kPollDateRecordLength, kPollDateFile,
                                        kPollDateRuns};
inline constexpr FieldSpan kPollMonthDay = fieldSpan(kPollDateLayout, 1);
inline constexpr FieldSpan kPollYear = fieldSpan(kPollDateLayout, 2);

using setup::kPollingFlagOffset;
using setup::kStoreControlFile;
using setup::kStoreControlLastPoll;
using setup::kStoreControlNumber;
using setup::kStoreControlRecordLength;
using setup::kSystemFile;
using setup::kSystemRecordLength;

// The message file for headquarters (current directory) and the print list (DataPath).
inline constexpr std::string_view kMessageFile = "msg.txt";
inline constexpr std::string_view kPrintListFile = "prntlist";

// KPDHOUR.<store>: records of 24 bytes, record h (1-24) = hour h of the poll date; the
// decode reads the hour's amount and count (fields 1 and 2, MBF singles). The report
// writer reads the file through the same layout.
inline constexpr std::string_view kHourlyFile = "KPDHOUR";
inline constexpr size_t kHourlyRecordLength = 24;
inline constexpr size_t kHoursPerDay = 24;
inline constexpr FieldRun kHourlyRuns[] = {
    {1, 1, 'S', 4, "AMOUNT"},  {2, 2, 'S', 4, "COUNT"},   {3, 3, 'A', 4, "FIELD 3"},
    {4, 4, 'S', 4, "FIELD 4"}, {5, 5, 'S', 4, "FIELD 5"}, {6, 6, 'A', 4, "FIELD 6"},
};
inline constexpr Layout kHourlyLayout{"HOURLY", kHourlyRecordLength, kHourlyFile, kHourlyRuns};
inline constexpr size_t kHourAmountOffset = fieldSpan(kHourlyLayout, 1).offset;
inline constexpr size_t kHourCountOffset = fieldSpan(kHourlyLayout, 2).offset;

// KPDAYSTK.<store>: records of 256 bytes, record w = weekday code w (1 Friday ... 7
// Thursday). Hour slot h (1-24) at 6 * (h - 1): the average amount (MBF single) and the
// average count (16-bit integer); 0 means no value yet. Bytes 144-255 are not ours.
inline constexpr std::string_view kDayPartStockFile = "KPDAYSTK";
inline constexpr size_t kDayPartRecordLength = 256;
inline constexpr size_t kDayPartSlotBytes = 6;
inline constexpr size_t kDayPartCountOffset = 4;

inline constexpr size_t dayPartSlotOffset(size_t hour) {
  return kDayPartSlotBytes * (hour - 1);
}
// The 24 hour slots of a weekday record, from its start.
inline constexpr size_t kDayPartSlotsBytes = kDayPartSlotBytes * kHoursPerDay;

// KPDAYDEC.<store>: which poll date the manual hourly decode last folded into each
// weekday record of the day-part stock file, so that a night run again for the same poll
// date does not fold it in twice. Records of 256 bytes, record w = weekday code w: the
// poll date "MMDD" + "YY" at offset 0, the hour slots the decode left in the stock record
// at offset 6 (written before the stock record, so that a run broken off between the two
// is completed by the next), the rest blank.
inline constexpr std::string_view kDayPartDecodesFile = "KPDAYDEC";
inline constexpr size_t kDayPartDecodesRecordLength = 256;
inline constexpr size_t kDecodedPollDateOffset = 0;
inline constexpr size_t kDecodedPollDateWidth = 6;
inline constexpr size_t kDecodedSlotsOffset = 6;

// The same record by field number, for readers that take whole records (an export): field
// 2h - 1 is hour h's average amount, field 2h its average count.
inline constexpr FieldRun kDayPartRuns[] = {
    {1, 1, 'S', 4, "AMOUNT HOUR 1"},    {2, 2, 'I', 2, "COUNT HOUR 1"},
    {3, 3, 'S', 4, "AMOUNT HOUR 2"},    {4, 4, 'I', 2, "COUNT HOUR 2"},
    {5, 5, 'S', 4, "AMOUNT HOUR 3"},    {6, 6, 'I', 2, "COUNT HOUR 3"},
    {7, 7, 'S', 4, "AMOUNT HOUR 4"},    {8, 8, 'I', 2, "COUNT HOUR 4"},
    {9, 9, 'S', 4, "AMOUNT HOUR 5"},    {10, 10, 'I', 2, "COUNT HOUR 5"},
    {11, 11, 'S', 4, "AMOUNT HOUR 6"},  {12, 12, 'I', 2, "COUNT HOUR 6"},
    {13, 13, 'S', 4, "AMOUNT HOUR 7"},  {14, 14, 'I', 2, "COUNT HOUR 7"},
    {15, 15, 'S', 4, "AMOUNT HOUR 8"},  {16, 16, 'I', 2, "COUNT HOUR 8"},
    {17, 17, 'S', 4, "AMOUNT HOUR 9"},  {18, 18, 'I', 2, "COUNT HOUR 9"},
    {19, 19, 'S', 4, "AMOUNT HOUR 10"}, {20, 20, 'I', 2, "COUNT HOUR 10"},
    {21, 21, 'S', 4, "AMOUNT HOUR 11"}, {22, 22, 'I', 2, "COUNT HOUR 11"},
    {23, 23, 'S', 4, "AMOUNT HOUR 12"}, {24, 24, 'I', 2, "COUNT HOUR 12"},
    {25, 25, 'S', 4, "AMOUNT HOUR 13"}, {26, 26, 'I', 2, "COUNT HOUR 13"},
    {27, 27, 'S', 4, "AMOUNT HOUR 14"}, {28, 28, 'I', 2, "COUNT HOUR 14"},
    {29, 29, 'S', 4, "AMOUNT HOUR 15"}, {30, 30, 'I', 2, "COUNT HOUR 15"},
    {31, 31, 'S', 4, "AMOUNT HOUR 16"}, {32, 32, 'I', 2, "COUNT HOUR 16"},
    {33, 33, 'S', 4, "AMOUNT HOUR 17"}, {34, 34, 'I', 2, "COUNT HOUR 17"},
    {35, 35, 'S', 4, "AMOUNT HOUR 18"}, {36, 36, 'I', 2, "COUNT HOUR 18"},
    {37, 37, 'S', 4, "AMOUNT HOUR 19"}, {38, 38, 'I', 2, "COUNT HOUR 19"},
    {39, 39, 'S', 4, "AMOUNT HOUR 20"}, {40, 40, 'I', 2, "COUNT HOUR 20"},
    {41, 41, 'S', 4, "AMOUNT HOUR 21"}, {42, 42, 'I', 2, "COUNT HOUR 21"},
    {43, 43, 'S', 4, "AMOUNT HOUR 22"}, {44, 44, 'I', 2, "COUNT HOUR 22"},
    {45, 45, 'S', 4, "AMOUNT HOUR 23"}, {46, 46, 'I', 2, "COUNT HOUR 23"},
    {47, 47, 'S', 4, "AMOUNT HOUR 24"}, {48, 48, 'I', 2, "COUNT HOUR 24"},
};
inline constexpr Layout kDayPartLayout{"DAY-PART STOCK", kDayPartRecordLength, kDayPartStockFile,
                                       kDayPartRuns};
static_assert(fieldSpan(kDayPartLayout, 2 * 24).offset ==
              dayPartSlotOffset(24) + kDayPartCountOffset);

}  // namespace kps::decode
