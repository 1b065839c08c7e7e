#pragma once
// Record layouts of the set-up files that programs of several subsystems read: the drive
// paths, the system parameters, the store control file, the system file and the
// communications parameter file (one record per P.O.S. device). Offsets count from 0.

#include <array>
#include <cstddef>
#include <string_view>

namespace kps {

struct FieldSpan {
  size_t offset;
  size_t width;
};

namespace setup {

// KPD000, in the current directory: record 1 holds four drive specifications of 20
// characters (data directory, second drive, program directory, fourth drive).
inline constexpr std::string_view kDriveSpecFile = "KPD000";
inline constexpr size_t kDriveSpecRecordLength = 128;
inline constexpr size_t kDriveSpecFieldWidth = 20;
inline constexpr size_t kDriveSpecFields = 4;

// KPD111, in the current directory: record 1 holds the printer control codes (six
// characters at 0 and six at 40) and six 16-bit colours at 25 (pairs 1-3).
inline constexpr std::string_view kSystemParameterFile = "KPD111";
inline constexpr size_t kSystemParameterRecordLength = 256;
inline constexpr FieldSpan kPrinterCodesFirst = {0, 6};
inline constexpr FieldSpan kPrinterCodesSecond = {40, 6};
inline constexpr size_t kCustomColoursOffset = 25;

// KPD050: DataPath + "KPD050", one record per store.
inline constexpr std::string_view kStoreControlFile = "KPD050";
inline constexpr size_t kStoreControlRecordLength = 256;
inline constexpr FieldSpan kStoreControlNumber = {0, 3};
inline constexpr FieldSpan kStoreControlLastPoll = {24, 6};  // MMDDYY of the last poll
inline constexpr FieldSpan kStoreControlName = {38, 30};

// KPD010: DataPath + "KPD010", the system file; a "Y" at offset 132 of record 1 sends the
// end of the night to the PC polling program first.
inline constexpr std::string_view kSystemFile = "KPD010";
inline constexpr size_t kSystemRecordLength = 256;
inline constexpr size_t kPollingFlagOffset = 132;

// KPDPCT: DataPath + "KPDPCT", records of 128 bytes, one per P.O.S. device, in the order
// the decode queue works through them. Fields 1, 2, 4, 6, 8 and 10 are communications
// settings that only the polling and decode programs read.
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
    {59, 1},  // 11: payroll day and the store's end of week, a weekday code 1-7
}};
inline constexpr size_t kCodesField = 3;
inline constexpr size_t kDecodeFlagField = 5;
inline constexpr size_t kStoreField = 7;
inline constexpr size_t kProgramField = 9;
inline constexpr size_t kPayrollDayField = 11;

}  // namespace setup
}  // namespace kps
