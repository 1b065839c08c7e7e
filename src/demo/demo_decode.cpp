#include <array>
#include <string>

#include "calendar/dates.h"
#include "decode/decode_files.h"
#include "demo/demo_store.h"
#include "frame/record_file.h"
#include "frame/text_file.h"

namespace kps {
namespace {

// Sales of an ordinary day by hour (1 = midnight to 1 am): open from 10 am to 10 pm,
// busy at lunch and dinner.
constexpr std::array<double, 24> kHourAmounts = {
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      186.40, 742.15,
    918.60, 455.25, 212.80, 168.35, 301.90, 688.45, 812.70, 596.10, 344.55, 129.85, 0,      0};
constexpr std::array<double, 24> kHourCounts = {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  21, 84,
                                                97, 52, 26, 20, 33, 71, 83, 62, 38, 15, 0,  0};
// How busy each weekday is against an ordinary day (1 Friday ... 7 Thursday).
constexpr std::array<double, 8> kWeekdayShare = {0, 1.25, 1.35, 1.10, 0.80, 0.85, 0.90, 0.95};

Record commParameters(const std::string& store, const std::string& program,
                      const std::string& codes, int payrollDay) {
  Record record(std::string(decode::kCommRecordLength, ' '));
  auto set = [&record](size_t j, const std::string& value) {
    record.setText(decode::kCommFields[j].offset, decode::kCommFields[j].width, value);
  };
  set(1, "01");
  set(2, "96");
  set(3, codes);
  set(4, "N81");
  set(5, "Y");
  set(6, "5551234");
  set(7, store);
  set(8, "REG");
  set(9, program);
  set(10, "30");
  set(11, std::to_string(payrollDay));
  return record;
}

}  // namespace

// One register of the store, decoded by the manual hourly decode and posted by special
// function 1; last night as the poll date; an hourly file and a day-part stock file
// without sales, as a register that has sold nothing yet leaves them.
void writeRegisterFiles(Disk& disk, const DemoStoreSettings& settings) {
  const int yesterday = daySerial(readScreenDate(settings.today)) - 1;
  const DateTexts poll = serialToScreenDate(yesterday);
  RecordFile devices(disk, "DATA\\" + std::string(decode::kCommParameterFile),
                     decode::kCommRecordLength);
  devices.write(1, commParameters(settings.storeNumber, "KP0DMAN1", "1", weekdayCode(yesterday)));

  writePollDate(disk, yesterday);

  const std::string store = "." + settings.storeNumber;
  RecordFile hourly(disk, "DATA\\" + std::string(decode::kHourlyFile) + store,
                    decode::kHourlyRecordLength);
  for (size_t h = 1; h <= decode::kHoursPerDay; ++h) {
    Record hour(std::string(decode::kHourlyRecordLength, ' '));
    for (size_t offset = 0; offset + 4 <= decode::kHourlyRecordLength; offset += 4)
      hour.setSingle(offset, 0);
    hourly.write(h, hour);
  }
  RecordFile stock(disk, "DATA\\" + std::string(decode::kDayPartStockFile) + store,
                   decode::kDayPartRecordLength);
  for (uint64_t w = 1; w <= 7; ++w) stock.write(w, Record(decode::kDayPartRecordLength));
}

// The nightly decode of store 001: the register (decoded from the hourly file by the
// manual hourly decode, then posted by special function 1) and the training register
// kept out of the queue; yesterday as the poll date, yesterday's hourly sales, the
// averages of the weeks before, and a message for headquarters.
void writeDemoDecodeFiles(Disk& disk, const DemoStoreSettings& settings) {
  const int yesterday = daySerial(readScreenDate(settings.today)) - 1;
  const DateTexts poll = serialToScreenDate(yesterday);
  const int pollWeekday = weekdayCode(yesterday);

  writeRegisterFiles(disk, settings);
  RecordFile devices(disk, "DATA\\" + std::string(decode::kCommParameterFile),
                     decode::kCommRecordLength);
  devices.write(2, commParameters("T01", "KP0DMAN1", "", pollWeekday));

  writeHourlySales(disk, settings, yesterday);

  RecordFile stock(disk,
                   "DATA\\" + std::string(decode::kDayPartStockFile) + "." + settings.storeNumber,
                   decode::kDayPartRecordLength);
  for (int w = 1; w <= 7; ++w) {
    Record day(decode::kDayPartRecordLength);
    for (size_t h = 1; h <= decode::kHoursPerDay; ++h) {
      const size_t slot = decode::dayPartSlotOffset(h);
      const double share = kWeekdayShare[static_cast<size_t>(w)];
      day.setSingle(
          slot, static_cast<double>(static_cast<long>(kHourAmounts[h - 1] * share * 100)) / 100);
      day.setInteger(slot + decode::kDayPartCountOffset,
                     static_cast<int16_t>(kHourCounts[h - 1] * share + 0.5));
    }
    stock.write(static_cast<uint64_t>(w), day);
  }

  // Written in capitals as every other file of the store; the queue finds it in any case.
  TextFileWriter messages(disk, "MSG.TXT", TextMode::kOutput);
  messages.writeLine("STORE " + settings.storeNumber + " " + poll.screenDate() +
                     ": walk-in cooler serviced, invoice to follow.");
  messages.close();
}

void writeHourlySales(Disk& disk, const DemoStoreSettings& settings, int day) {
  const double scale = demoSalesScale(settings.seed, day);
  const int weekday = weekdayCode(day);
  RecordFile hourly(disk, "DATA\\" + std::string(decode::kHourlyFile) + "." + settings.storeNumber,
                    decode::kHourlyRecordLength);
  for (size_t h = 1; h <= decode::kHoursPerDay; ++h) {
    Record hour(std::string(decode::kHourlyRecordLength, ' '));
    hour.setSingle(
        decode::kHourAmountOffset,
        kHourAmounts[h - 1] * kWeekdayShare[static_cast<size_t>(weekday)] * 1.06 * scale);
    hour.setSingle(decode::kHourCountOffset,
                   static_cast<double>(static_cast<int>(kHourCounts[h - 1] * 1.04 * scale)));
    hour.setSingle(12, 0);
    hour.setSingle(16, 0);
    hourly.write(h, hour);
  }
}

void writePollDate(Disk& disk, int day) {
  const DateTexts poll = serialToScreenDate(day);
  RecordFile pollDate(disk, "DATA\\" + std::string(decode::kPollDateFile),
                      decode::kPollDateRecordLength);
  Record date(std::string(decode::kPollDateRecordLength, ' '));
  date.setText(decode::kPollMonthDay.offset, decode::kPollMonthDay.width, poll.month + poll.day);
  date.setText(decode::kPollYear.offset, decode::kPollYear.width, poll.year.substr(2));
  pollDate.write(1, date);
}

}  // namespace kps
