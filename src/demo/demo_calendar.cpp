// The demo store's fiscal calendar: store 001's financial file for the year that holds the
// demo's yesterday (13 calendar months from January 1st, current date yesterday), saved the
// way the periods editor saves it, and the store's end-of-week day in KPDPCT.

#include "calendar/dates.h"
#include "calendar/financial_file.h"
#include "calendar/period_table.h"
#include "demo/demo_store.h"
#include "frame/record_file.h"

namespace kps {
namespace {

constexpr std::string_view kDataPath = "DATA\\";
constexpr char kEndOfWeek = '3';  // Sunday: weeks run Monday to Sunday

// Puts the end-of-week day into the store's device records of KPDPCT where they have none
// yet; the devices themselves belong to the decode demo.
void markEndOfWeek(Disk& disk, const std::string& pctName, std::string_view store) {
  if (!disk.exists(pctName)) return;
  RecordFile devices(disk, pctName, kPollingControlRecordLength);
  const uint64_t count = devices.recordCount();
  for (uint64_t n = 1; n <= count; ++n) {
    Record device = devices.read(n);
    if (leadingNumber(device.text(kPollingStoreOffset, 3)) != leadingNumber(store)) continue;
    const double code = leadingNumber(device.text(kPollingEndOfWeekOffset, 1));
    if (code >= 1 && code <= 7) continue;
    device.setText(kPollingEndOfWeekOffset, 1, std::string(1, kEndOfWeek));
    devices.write(n, device);
  }
}

PeriodTable demoYear(const DemoStoreSettings& settings) {
  const int yesterday = daySerial(readScreenDate(settings.today)) - 1;
  PeriodTable table;
  table.setFirstDay("01/01/" + zeroPad(serialYear(yesterday), 4));
  table.generateCalendarMonths();
  table.setCurrentDate(serialToScreenDate(yesterday).screenDate());
  table.orientation = kOrientationAutopoll;
  locateCurrentPeriod(table);
  return table;
}

}  // namespace

void writeDemoCalendarFiles(Disk& disk, const DemoStoreSettings& settings) {
  const std::string pctName = std::string(kDataPath) + std::string(kPollingControlFileBase);
  markEndOfWeek(disk, pctName, settings.storeNumber);

  const std::string finName =
      std::string(kDataPath) + std::string(kFinancialFileBase) + "." + settings.storeNumber;
  writeBlankFinancialFile(disk, finName, kEditorBlankRecords);
  FinancialFile file(disk, finName);
  const PeriodTable table = demoYear(settings);
  DayRecord first = file.read(1);
  first.setPostingOrientation(table.orientation);
  file.write(1, first);
  const int endOfWeek = readEndOfWeekCode(disk, pctName, settings.storeNumber);
  savePeriodTable(file, table, startOfWeekCode(endOfWeek));
}

void closeDemoDay(Disk& disk, const DemoStoreSettings& settings) {
  const std::string pctName = std::string(kDataPath) + std::string(kPollingControlFileBase);
  const std::string finName =
      std::string(kDataPath) + std::string(kFinancialFileBase) + "." + settings.storeNumber;
  FinancialFile file(disk, finName);
  PeriodTable table = loadPeriodTable(file);
  const int day = table.currentDateSerial + 1;
  table.setCurrentDate(serialToScreenDate(day).screenDate());
  locateCurrentPeriod(table);
  const int endOfWeek = readEndOfWeekCode(disk, pctName, settings.storeNumber);
  savePeriodTable(file, table, startOfWeekCode(endOfWeek));
  writeRegisterTotals(disk, settings, day);
  writeHourlySales(disk, settings, day);
  writePollDate(disk, day);
}

}  // namespace kps
