#pragma once
// Record layouts of the files the nightly decode works over: the communications
// parameter file (one record per P.O.S. device), the poll date file, the store's hourly
// file and its day-part stock file. Offsets count from 0.

#include <array>
#include <cstddef>
#include <string_view>

namespace kps::decode {

struct FieldSpan {
  size_t offset;
  size_t width;
};

// KPDPCT: DataPath + "KPDPCT", records of 128 bytes, one per P.O.S. device, in the order
// the queue works through them. Fields 1, 2, 4, 6, 8 and 10 are communications settings
// that only the polling and decode programs read.
inline constexpr std::string_view kCommParameterFile = "KPDPCT";
inline constexpr size_t kCommRecordLength = 128;
inline constexpr size_t kCommFieldCount = 11;
// Field j (1-11) of a device record; index 0 is unused.
inline constexpr std::array<FieldSpan, kCommFieldCount + 1> kCommFields = {{
    {0, 0},
    {0, 2},
    {2, 2},
    {4, 5},  // 3: special-function codes, up to five characters, spaces for none
    {9, 5},
    {14, 1},  // 5: decode flag, "Y" = decode in the next run, "N" = done
    {15, 20},
    {35, 3},  // 7: store number; a value beginning with "T" keeps the device out
    {38, 8},
    {46, 8},  // 9: decode program name, padded with spaces
    {54, 5},
    {59, 1},  // 11: payroll day, a weekday code 1 (Friday) to 7 (Thursday)
}};
inline constexpr size_t kCodesField = 3;
inline constexpr size_t kDecodeFlagField = 5;
inline constexpr size_t kStoreField = 7;
inline constexpr size_t kProgramField = 9;
inline constexpr size_t kPayrollDayField = 11;

// The queue's device table has room for this many devices (rows 1-32).
inline constexpr size_t kMaxDevices = 32;

// KPDPDATE: DataPath + "KPDPDATE", records of 128 bytes; record 1 holds the poll date as
// "MMDD" at offset 0 and "YY" at offset 4. The polling programs write it.
inline constexpr std::string_view kPollDateFile = "KPDPDATE";
inline constexpr size_t kPollDateRecordLength = 128;
inline constexpr FieldSpan kPollMonthDay = {0, 4};
inline constexpr FieldSpan kPollYear = {4, 2};

// The store control file's last-poll field: "MMDDYY" at offset 24 of the store's record.
inline constexpr std::string_view kStoreControlFile = "KPD050";
inline constexpr size_t kStoreControlRecordLength = 256;
inline constexpr FieldSpan kStoreControlNumber = {0, 3};
inline constexpr FieldSpan kStoreControlLastPoll = {24, 6};

// KPD010: the system file; a "Y" at offset 132 of record 1 sends the end of the night to
// the PC polling program first.
inline constexpr std::string_view kSystemFile = "KPD010";
inline constexpr size_t kSystemRecordLength = 256;
inline constexpr size_t kPollingFlagOffset = 132;

// The message file for headquarters (current directory) and the print list (DataPath).
inline constexpr std::string_view kMessageFile = "msg.txt";
inline constexpr std::string_view kPrintListFile = "prntlist";

// KPDHOUR.<store>: records of 24 bytes, record h (1-24) = hour h of the poll date; the
// decode reads the hour's amount and count (MBF singles).
inline constexpr std::string_view kHourlyFile = "KPDHOUR";
inline constexpr size_t kHourlyRecordLength = 24;
inline constexpr size_t kHoursPerDay = 24;
inline constexpr size_t kHourAmountOffset = 0;
inline constexpr size_t kHourCountOffset = 4;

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

}  // namespace kps::decode
