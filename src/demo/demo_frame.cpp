#include "calendar/dates.h"
#include "demo/demo_store.h"
#include "frame/record_file.h"
#include "frame/setup_files.h"
#include "frame/text_file.h"

namespace kps {
namespace {

// Epson-style control codes: reset and condensed print before a report, normal print
// and reset after it. Characters 7-12 belong to the outside programs (none here).
constexpr char kCondensedCodes[] = "\x1b@\x0f";
constexpr char kNormalCodes[] = "\x12\x1b@";

// The colours "/CU" takes: white on blue text, black on cyan title bar and highlight,
// yellow on blue windows.
constexpr int16_t kCustomColours[6] = {15, 1, 0, 3, 14, 1};

// The day before `today` (MM-DD-YYYY) as MMDDYY: the store was last polled last night.
std::string lastPollDate(const std::string& today) {
  DateTexts yesterday = serialToScreenDate(daySerial(readScreenDate(today)) - 1);
  return yesterday.month + yesterday.day + yesterday.year.substr(2);
}

const std::string kDataPath = "DATA\\";

// KPD000: data files in DATA\, programs in the store directory itself.
void writeDriveSpecification(Disk& disk) {
  RecordFile drives(disk, std::string(setup::kDriveSpecFile), setup::kDriveSpecRecordLength);
  Record spec(std::string(setup::kDriveSpecRecordLength, ' '));
  spec.setText(0, setup::kDriveSpecFieldWidth, kDataPath);
  drives.write(1, spec);
}

// KPD111: printer codes (condensed, then normal print) and the six "/CU" colour numbers.
void writeSystemParameters(Disk& disk) {
  RecordFile parameters(disk, std::string(setup::kSystemParameterFile),
                        setup::kSystemParameterRecordLength);
  Record record(std::string(setup::kSystemParameterRecordLength, ' '));
  record.setText(setup::kPrinterCodesFirst.offset, setup::kPrinterCodesFirst.width,
                 std::string(kCondensedCodes) + kNormalCodes);
  for (size_t i = 0; i < 6; ++i)
    record.setInteger(setup::kCustomColoursOffset + 2 * i, kCustomColours[i]);
  record.setText(setup::kPrinterCodesSecond.offset, setup::kPrinterCodesSecond.width, "");
  parameters.write(1, record);
}

// KPD050: exactly one store, as start-up requires.
void writeStoreControl(Disk& disk, const DemoStoreSettings& settings) {
  RecordFile stores(disk, kDataPath + std::string(setup::kStoreControlFile),
                    setup::kStoreControlRecordLength);
  Record store(std::string(setup::kStoreControlRecordLength, ' '));
  store.setText(setup::kStoreControlNumber.offset, setup::kStoreControlNumber.width,
                settings.storeNumber);
  store.setText(setup::kStoreControlLastPoll.offset, setup::kStoreControlLastPoll.width,
                lastPollDate(settings.today));
  store.setText(setup::kStoreControlName.offset, setup::kStoreControlName.width,
                settings.storeName);
  stores.write(1, store);
}

// KPD010: the system file; no PC polling at the end of the night.
void writeSystemFile(Disk& disk) {
  RecordFile system(disk, kDataPath + std::string(setup::kSystemFile), setup::kSystemRecordLength);
  Record record(std::string(setup::kSystemRecordLength, ' '));
  record.setText(0, 30, "KPS DEMO RESTAURANTS");
  record.setText(setup::kPollingFlagOffset, 1, "N");
  system.write(1, record);
}

}  // namespace

// The set-up files start-up reads, the system file and an empty error log.
void writeDemoFrameFiles(Disk& disk, const DemoStoreSettings& settings) {
  if (!disk.isDirectory("DATA")) disk.makeDirectory("DATA");
  writeDriveSpecification(disk);
  writeSystemParameters(disk);
  writeStoreControl(disk, settings);
  writeSystemFile(disk);
  TextFileWriter log(disk, "KPDELOG", TextMode::kOutput);
  log.close();
}

}  // namespace kps
