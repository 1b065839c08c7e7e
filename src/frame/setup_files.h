#pragma once
// Record layouts of the set-up files that programs of several subsystems read: the drive
// paths, the system parameters, the store control file, the system file and the
// communications parameter file (one record per P.O.S. device). Offsets count from 0.

#include <array>
#include <cstddef>
#include <string_view>

#include "frame/record_layout.h"

namespace kps {
namespace setup {

// Each file's layout is declared once below; the named spans are read off it. Bytes no
// program uses are listed as reserved fields so that the fields after them fall in place.

// KPD000, in the current directory: record 1 holds four drive paths of 20
// characters (data directory, second drive, program directory, fourth drive).
inline constexpr std::string_view kDriveSpecFile = "KPD000";
inline constexpr size_t kDriveSpecRecordLength = 128;
inline constexpr size_t kDriveSpecFields = 4;
inline constexpr FieldRun kDriveSpecRuns[] = {
    {1, 1, 'A', 20, "DATA DIRECTORY"},
    {2, 2, 'A', 20, "SECOND DRIVE"},
    {3, 3, 'A', 20, "PROGRAM DIRECTORY"},
    {4, 4, 'A', 20, "FOURTH DRIVE"},
};
inline constexpr Layout kDriveSpecLayout{"DRIVES", kDriveSpecRecordLength, kDriveSpecFile,
                                         kDriveSpecRuns};
inline constexpr size_t kDriveSpecFieldWidth = fieldSpan(kDriveSpecLayout, 1).width;

// KPD111, in the current directory: record 1 holds the printer control codes (fields 1
// and 4, six characters each) and six 16-bit colours (field 3, pairs 1-3).
inline constexpr std::string_view kSystemParameterFile = "KPD111";
inline constexpr size_t kSystemParameterRecordLength = 256;
inline constexpr FieldRun kSystemParameterRuns[] = {
    {1, 1, 'A', 6, "PRINTER CODES 1"},
    {2, 2, 'A', 19, "RESERVED 2"},
    {3, 8, 'I', 2, "COLOUR"},
    {9, 9, 'A', 3, "RESERVED 9"},
    {10, 10, 'A', 6, "PRINTER CODES 2"},
};
inline constexpr Layout kSystemParameterLayout{"SYSTEM PARAMETERS", kSystemParameterRecordLength,
                                               kSystemParameterFile, kSystemParameterRuns};
inline constexpr FieldSpan kPrinterCodesFirst = fieldSpan(kSystemParameterLayout, 1);
inline constexpr FieldSpan kPrinterCodesSecond = fieldSpan(kSystemParameterLayout, 10);
inline constexpr size_t kCustomColoursOffset = fieldSpan(kSystemParameterLayout, 3).offset;

// KPD050: DataPath + "KPD050", one record per store.
inline constexpr std::string_view kStoreControlFile = "KPD050";
inline constexpr size_t kStoreControlRecordLength = 256;
inline constexpr FieldRun kStoreControlRuns[] = {
    {1, 1, 'A', 3, "STORE NUMBER"},     {2, 2, 'A', 21, "RESERVED 2"},
    {3, 3, 'A', 6, "LAST POLL MMDDYY"}, {4, 4, 'A', 8, "RESERVED 4"},
    {5, 5, 'A', 30, "STORE NAME"},
};
inline constexpr Layout kStoreControlLayout{"STORE CONTROL", kStoreControlRecordLength,
                                            kStoreControlFile, kStoreControlRuns};
inline constexpr FieldSpan kStoreControlNumber = fieldSpan(kStoreControlLayout, 1);
inline constexpr FieldSpan kStoreControlLastPoll = fieldSpan(kStoreControlLayout, 3);
inline constexpr FieldSpan kStoreControlName = fieldSpan(kStoreControlLayout, 5);

// KPD010: DataPath + "KPD010", the system file; a "Y" in field 2 of record 1 sends the end
// of the night to the PC polling program first.
inline constexpr std::string_view kSystemFile = "KPD010";
inline constexpr size_t kSystemRecordLength = 256;
inline constexpr FieldRun kSystemRuns[] = {
    {1, 1, 'A', 132, "RESERVED 1"},
    {2, 2, 'A', 1, "POLLING FLAG"},
};
inline constexpr Layout kSystemLayout{"SYSTEM FILE", kSystemRecordLength, kSystemFile, kSystemRuns};
inline constexpr size_t kPollingFlagOffset = fieldSpan(kSystemLayout, 2).offset;

// KPDPCT: DataPath + "KPDPCT", records of 128 bytes, one per P.O.S. device, in the order
// the decode queue works through them. Fields 1, 2, 4, 6, 8 and 10 are communications
// settings that only the polling and decode programs read.
inline constexpr std::string_view kCommParameterFile = "KPDPCT";
inline constexpr size_t kCommRecordLength = 128;
inline constexpr size_t kCommFieldCount = 11;
inline constexpr FieldRun kCommRuns[] = {
    {1, 2, 'A', 2, "SETTING"},
    // 3: special-function codes, up to five characters, spaces for none
    {3, 3, 'A', 5, "SPECIAL FUNCTIONS"},
    {4, 4, 'A', 5, "SETTING 4"},
    // 5: decode flag, "Y" = decode in the next run, "N" = done
    {5, 5, 'A', 1, "DECODE FLAG"},
    {6, 6, 'A', 20, "SETTING 6"},
    // 7: store number; a value beginning with "T" keeps the device out
    {7, 7, 'A', 3, "STORE NUMBER"},
    {8, 8, 'A', 8, "SETTING 8"},
    // 9: decode program name, padded with spaces
    {9, 9, 'A', 8, "DECODE PROGRAM"},
    {10, 10, 'A', 5, "SETTING 10"},
    // 11: payroll day and the store's end of week, a weekday code 1-7
    {11, 11, 'A', 1, "END OF WEEK"},
};
inline constexpr Layout kCommLayout{"COMMUNICATIONS", kCommRecordLength, kCommParameterFile,
                                    kCommRuns};
// Field j (1-11) of a device record; index 0 is unused.
inline constexpr std::array<FieldSpan, kCommFieldCount + 1> kCommFields =
    fieldSpans<kCommFieldCount>(kCommLayout);
inline constexpr size_t kCodesField = 3;
inline constexpr size_t kDecodeFlagField = 5;
inline constexpr size_t kStoreField = 7;
inline constexpr size_t kProgramField = 9;
inline constexpr size_t kPayrollDayField = 11;

}  // namespace setup
}  // namespace kps
