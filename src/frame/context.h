#pragma once
// The shared context: the one block of values that survives every hand-over between
// programs. Slots are kept in their fixed order with their kinds; the text form (one
// "Name=value" line a slot) carries the context into an outside program and back.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "frame/context_attachment.h"
#include "frame/sort_key_table.h"
#include "platform/error.h"

namespace kps {

struct SharedContext {
  static constexpr size_t kDeviceRows = 33;     // devices 1..32, row 0 unused
  static constexpr size_t kDeviceColumns = 12;  // fields 1..11, column 0 unused
  static constexpr size_t kWorkListSize = 103;  // 0..102
  static constexpr size_t kMenuLinesSize = 26;  // 0..25
  static constexpr size_t kMaxTextLength = 32767;
  // The report writer's tail holds one entry per record of a data file: its count and
  // record numbers are 32-bit, up to this many records.
  static constexpr int32_t kMaxSortCount = 16'777'216;

  std::string RedirectCode;
  std::string Revision;
  float SuiteMode = 0;
  std::string ExitKey;
  std::string HelpKey;
  std::string FunctionKey3;
  float FunctionCode = 0;
  float RequestDate = 0;
  std::string DataPath;
  std::string DrivePath2;
  std::string ProgramPath;
  std::string DrivePath4;
  float NormalFg = 0;
  float NormalBg = 0;
  float TitleFg = 0;
  float TitleBg = 0;
  float WindowFg = 0;
  float WindowBg = 0;
  float WindowFrameFg = 0;
  float WindowFrameBg = 0;
  std::string StoreNumber;
  std::string StoreTitle;
  float StoreRecord = 0;
  std::string ParamText1;
  float ParamValue2 = 0;
  std::string OptionFlags;
  std::string KeyboardType;
  std::string PollYear;
  std::string PrinterCodes;
  std::string ParamText2;
  std::string DecodeResult;
  std::string DecodeMode;
  std::string ModeFlags;
  std::string PeriodDates;
  std::string ReportRecordCount;
  std::string ReportRequest;
  float Phase = 0;
  float DeviceIndex = 0;
  float QueueStore = 0;
  std::string ReturnProgram;
  std::array<std::array<std::string, kDeviceColumns>, kDeviceRows> DeviceTable;
  int16_t DeviceCount = 0;
  std::string DecodeFileName;
  std::array<std::string, kWorkListSize> WorkList;
  float DailyReportFlag = 0;
  std::string PayrollFlag;
  std::string PollDate;
  std::array<std::string, kMenuLinesSize> MenuLines;

  // The report writer chain's own tail (it reads none of the slots after WorkList).
  int32_t SortCount = 0;
  SortKeyTable SortKeys;
  std::vector<int32_t> RecordOrder;
  // What a program hands the next in memory only (the report writer's: the bytes of each
  // record the print engine reads, copied by the front end); never part of the text form.
  ContextAttachment Attachment;

  bool operator==(const SharedContext&) const = default;
};

struct ContextFormatError : std::runtime_error {
  ContextFormatError(size_t lineNumber, const std::string& message)
      : std::runtime_error("context line " + std::to_string(lineNumber) + ": " +
                           printable(message, Error::kMaxDetailBytes)),
        line(lineNumber) {}
  size_t line;
};

// The text form: slots in order, lists element by element (only elements that are not
// empty), texts with "%", bytes below 32 and bytes from 127 up written as %XX.
std::string writeContextText(const SharedContext& context);
// Throws ContextFormatError naming the line for an unknown name, a name given twice, a
// malformed line or a value out of its slot's range.
SharedContext parseContextText(std::string_view text);

}  // namespace kps
