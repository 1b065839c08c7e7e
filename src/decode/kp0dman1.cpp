// KP0DMAN1, the manual hourly decode: folds one day's hourly sales of a store (the hourly
// file filled by hand rather than polled) into the store's day-part stock file, a table
// of running averages per weekday and hour. The decode queue starts it in place of a
// register's decode program; it updates one weekday record and hands control back.
//
// A poll date is folded in once: a night run again for the same poll date (an operator
// re-running after a failure) would otherwise give that day the weight of the days
// before it. The decodes file (KPDAYDEC) keeps, per weekday, the poll date last folded in
// and the slots it gave; the same poll date again is said in the run log and passed over
// (the slots it gave are put back should a run broken off have left the stock record
// without them), unless the run was started to decode it again (kps --decode-again).

#include <cstdint>
#include <optional>
#include <source_location>
#include <string>

#include "decode/decode_files.h"
#include "decode/decode_programs.h"
#include "decode/poll_date.h"
#include "frame/output_format.h"
#include "frame/record_file.h"
#include "frame/run_log.h"
#include "frame/runtime.h"
#include "frame/text_file.h"
#include "platform/error.h"

namespace kps {
namespace {

constexpr size_t kWeekdays = 7;

[[noreturn]] void fail(int number, const std::string& detail,
                       std::source_location where = std::source_location::current()) {
  throw Error(number, detail, where.line());
}

// The new average of a slot: the first value stands as it is, each later day gets half
// the weight of everything before it. A slot below 0 (which nothing writes) is averaged
// like any other value that is not 0. Computed in single precision, as the file holds it.
float averaged(float stored, float today) {
  if (stored == 0) return today;
  float sum = stored + today;
  return sum * 0.5f;
}

class ManualHourlyDecode {
 public:
  explicit ManualHourlyDecode(Runtime& runtime) : runtime_(runtime), context_(runtime.context()) {}

  [[noreturn]] void run() {
    showBanner();
    int weekday = decode::weekdayCodeOf(pollDate());
    takeStoreOfDevice();
    RecordFile hourly = openHourlyFile();
    RecordFile stock(runtime_.disk(), runtime_.storeFile(decode::kDayPartStockFile),
                     decode::kDayPartRecordLength);
    Record day = stock.read(static_cast<uint64_t>(weekday));
    const auto w = static_cast<uint64_t>(weekday);
    std::optional<Record> decoded = lastDecode(w);
    if (decoded && !runtime_.platform().decodeAgain) {
      passOver(stock, w, day, *decoded);
    } else {
      if (decoded)
        say("Poll date " + pollDateText() + " decoded again, as asked: folded in once more...");
      foldHoursInto(day, hourly);
      writeDecode(w, decodeRecord(day));
      stock.write(w, day);
    }
    context_.StoreNumber.clear();
    runtime_.handOver(context_.ReturnProgram);
  }

 private:
  void showBanner() {
    runtime_.screen().clear();
    printProgress(runtime_, "***BEGIN JOB DMAN1*** Version : " + context_.Revision);
    printProgress(runtime_, "Payroll Flag : " + context_.PayrollFlag);
    printProgress(runtime_, "Poll Date    : " + context_.PollDate);
  }

  DateParts pollDate() {
    auto date = decode::readPollDate(context_.PollDate, context_.PollYear);
    if (!date)
      fail(err::kInputPastEnd, "no valid poll date in the context (PollDate \"" +
                                   context_.PollDate + "\", PollYear \"" + context_.PollYear +
                                   "\")");
    return *date;
  }

  void takeStoreOfDevice() {
    const size_t row = decode::deviceRowOf(context_.DeviceIndex);
    if (row == 0 || trimRight(context_.DeviceTable[row][decode::kStoreField]).empty())
      fail(err::kSubscriptOutOfRange,
           "device " + numberToText(context_.DeviceIndex) + " is not in the device table");
    context_.StoreNumber = context_.DeviceTable[row][decode::kStoreField];
  }

  // The hourly file must hold all 24 hours of the day: a missing hour is an error, not
  // an hour without sales.
  RecordFile openHourlyFile() {
    auto file = RecordFile::openExisting(runtime_.disk(), runtime_.storeFile(decode::kHourlyFile),
                                         decode::kHourlyRecordLength);
    uint64_t hours = file.recordCount();
    if (hours < decode::kHoursPerDay)
      fail(err::kInputPastEnd,
           file.name() + " holds " + std::to_string(hours) + " hours of the 24 of a day");
    return file;
  }

  std::string decodesFile() const { return runtime_.storeFile(decode::kDayPartDecodesFile); }

  // Written in place; a file that is missing or short is first made whole, a record for
  // each weekday, through a temporary file, with the record in it.
  void writeDecode(uint64_t w, const Record& record) {
    Disk& disk = runtime_.disk();
    const size_t length = decode::kDayPartDecodesRecordLength;
    const std::string name = decodesFile();
    if (!missingOrShorter(disk, name, length * kWeekdays)) {
      RecordFile(disk, name, length).write(w, record);
      return;
    }
    std::string bytes;
    if (disk.exists(name)) {
      auto old = disk.open(name, OpenMode::kReadOnly);
      bytes.resize(length * kWeekdays);
      bytes.resize(old->readAt(0, bytes.data(), bytes.size()));
    }
    bytes.resize(length * kWeekdays, ' ');
    bytes.replace((w - 1) * length, length, record.bytes());
    replaceFile(disk, name, [&](DiskFile& file) { file.writeAt(0, bytes.data(), bytes.size()); });
  }

  // The record of the decodes file for weekday `w` when it holds this poll date.
  std::optional<Record> lastDecode(uint64_t w) {
    if (!runtime_.disk().exists(decodesFile())) return std::nullopt;
    auto decodes = RecordFile::openExisting(runtime_.disk(), decodesFile(),
                                            decode::kDayPartDecodesRecordLength);
    if (decodes.recordCount() < w) return std::nullopt;
    Record record = decodes.read(w);
    if (record.text(decode::kDecodedPollDateOffset, decode::kDecodedPollDateWidth) !=
        context_.PollDate + context_.PollYear)
      return std::nullopt;
    return record;
  }

  Record decodeRecord(const Record& day) const {
    Record record(std::string(decode::kDayPartDecodesRecordLength, ' '));
    record.setText(decode::kDecodedPollDateOffset, decode::kDecodedPollDateWidth,
                   context_.PollDate + context_.PollYear);
    record.bytes().replace(decode::kDecodedSlotsOffset, decode::kDayPartSlotsBytes,
                           day.bytes().substr(0, decode::kDayPartSlotsBytes));
    return record;
  }

  // The poll date has been folded in: not again. The slots it gave go back into the stock
  // record when a run broken off after the decodes file was written left them out.
  void passOver(RecordFile& stock, uint64_t w, Record& day, const Record& decoded) {
    say("Poll date " + pollDateText() +
        " was decoded before: the day-part stock file is not averaged again...");
    const std::string slots =
        decoded.bytes().substr(decode::kDecodedSlotsOffset, decode::kDayPartSlotsBytes);
    if (day.bytes().compare(0, decode::kDayPartSlotsBytes, slots) == 0) return;
    day.bytes().replace(0, decode::kDayPartSlotsBytes, slots);
    stock.write(w, day);
  }

  std::string pollDateText() const {
    return context_.PollDate.substr(0, 2) + "-" + context_.PollDate.substr(2, 2) + "-" +
           context_.PollYear;
  }

  void say(const std::string& line) { printProgress(runtime_, line); }

  void foldHoursInto(Record& day, RecordFile& hourly) {
    Record hour;
    for (size_t h = 1; h <= decode::kHoursPerDay; ++h) {
      hourly.read(h, hour);
      const size_t slot = decode::dayPartSlotOffset(h);
      auto amount = static_cast<float>(hour.single(decode::kHourAmountOffset));
      auto count = static_cast<float>(hour.single(decode::kHourCountOffset));
      auto storedAmount = static_cast<float>(day.single(slot));
      auto storedCount = static_cast<float>(day.integer(slot + decode::kDayPartCountOffset));
      day.setSingle(slot, averaged(storedAmount, amount));
      day.setInteger(slot + decode::kDayPartCountOffset, wholeCount(averaged(storedCount, count)));
    }
  }

  // Counts are kept as whole numbers, rounded to the nearest (halves away from zero).
  static int16_t wholeCount(float count,
                            std::source_location where = std::source_location::current()) {
    double whole = roundToWhole(count);
    if (!(whole >= INT16_MIN && whole <= INT16_MAX))
      fail(err::kOverflow, "average count " + numberToText(count) + " does not fit", where);
    return static_cast<int16_t>(whole);
  }

  Runtime& runtime_;
  SharedContext& context_;
};

}  // namespace

void runKp0dman1(Runtime& runtime) {
  runtime.beginProgram("KP0DMAN1", "3.1:001");
  ManualHourlyDecode(runtime).run();
}

}  // namespace kps
