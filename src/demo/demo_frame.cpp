#include "calendar/dates.h"
#include "demo/demo_store.h"
#include "frame/record_file.h"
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

// KPD000: data files in DATA\, programs in the store directory itself.
void writeDriveSpecification(Disk& disk) {
  RecordFile drives(disk, "KPD000", 128);
  Record spec(std::string(128, ' '));
  spec.setText(0, 20, "DATA\\");
  drives.write(1, spec);
}

// KPD111: printer codes at offsets 0 and 40, the six "/CU" colour numbers at offset 25.
void writeSystemParameters(Disk& disk) {
  RecordFile parameters(disk, "KPD111", 256);
  Record record(std::string(256, ' '));
  record.setText(0, 6, std::string(kCondensedCodes) + kNormalCodes);
  for (size_t i = 0; i < 6; ++i) record.setInteger(25 + 2 * i, kCustomColours[i]);
  record.setText(40, 6, "");
  parameters.write(1, record);
}

// KPD050: exactly one store, as start-up requires.
void writeStoreControl(Disk& disk, const DemoStoreSettings& settings) {
  RecordFile stores(disk, "DATA\\KPD050", 256);
  Record store(std::string(256, ' '));
  store.setText(0, 3, "001");
  store.setText(24, 6, lastPollDate(settings.today));
  store.setText(38, 30, "MAIN STREET");
  stores.write(1, store);
}

// KPD010: the system file; no PC polling at the end of the night (offset 132).
void writeSystemFile(Disk& disk) {
  RecordFile system(disk, "DATA\\KPD010", 256);
  Record record(std::string(256, ' '));
  record.setText(0, 30, "KPS DEMO RESTAURANTS");
  record.setText(132, 1, "N");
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
