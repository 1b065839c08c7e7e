// The summary extraction KP0855 over 1,000 stores, each with a financial file of 450 day
// records (28-day periods from 01/01/2026, the current date on day 350, in period 13), for
// the period to date, as the report writer starts it: headless, from the program's entry
// to its hand-back.
//
//   build/default/bench/summary_bench
//
// Figures (medians of the repetitions): the wall time of one run (target: under 1 s);
// "record_reads", the day records read from the financial files, beside "span_days", the
// records the stores' spans cover; and "ratio_to_floor": the run's time divided by that of
// reading the same 1,000 financial files whole with read(2), measured in the same run.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calendar/financial_file.h"
#include "calendar/period_table.h"
#include "calendar/summary_extraction.h"
#include "frame/record.h"
#include "frame/record_file.h"
#include "frame/runtime.h"
#include "frame/setup_files.h"
#include "frame/suite.h"
#include "headless_platform.h"
#include "platform/host_disk.h"
#include "platform/keys.h"
#include "platform/platform.h"

namespace {

using namespace kps;

constexpr int kStores = 1000;
constexpr int kCurrentRecord = 350;

std::string storeNumber(int s) {
  return zeroPad(s, 3);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Stores {
  std::string dir;

  Stores() {
    dir = (std::filesystem::temp_directory_path() /
           ("kps-summary-bench-" + std::to_string(::getpid())))
              .string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/DATA");
    HostDisk disk(dir, {});
    const std::string calendar = calendarBytes(disk);
    RecordFile control(disk, "DATA\\KPD050", setup::kStoreControlRecordLength);
    for (int s = 0; s < kStores; ++s) {
      Record record(std::string(setup::kStoreControlRecordLength, ' '));
      setFieldText(record, setup::kStoreControlNumber, storeNumber(s));
      setFieldText(record, setup::kStoreControlName, "Store number " + storeNumber(s));
      control.write(static_cast<uint64_t>(s + 1), record);
      writeStoreYear(s, calendar);
    }
  }
  ~Stores() { std::filesystem::remove_all(dir); }

  // One year's calendar as the periods editor saves it, totals all 0.
  std::string calendarBytes(HostDisk& disk) {
    {
      FinancialFile file(disk, "CALENDAR");
      file.extendWithBlankRecords(kFiscalYearDays);
      PeriodTable table;
      table.setFirstDay("01/01/2026");
      table.generateTwentyEightDayPeriods();
      table.setCurrentDate(
          serialToScreenDate(daySerial(2026, 1, 1) + kCurrentRecord - 1).screenDate());
      locateCurrentPeriod(table);
      savePeriodTable(file, table, 2);
      DayRecord first = file.read(1);
      first.setPostingOrientation(kOrientationDaily);
      file.write(1, first);
    }
    std::ifstream in(dir + "/CALENDAR", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(dir + "/CALENDAR");
    return bytes;
  }

  // The store's sales up to its current date: figures that differ by store and day.
  void writeStoreYear(int s, const std::string& calendar) {
    std::string bytes = calendar;
    for (int k = 1; k <= kCurrentRecord; ++k) {
      DayRecord day(Record(bytes.substr((k - 1) * kDayRecordLength, kDayRecordLength)));
      const double sales = 1500 + 7.25 * s + 13.5 * (k % 7) + 0.01 * k;
      day.setTotal(1, sales);
      day.setTotal(2, sales * 0.0725);
      for (int n = 11; n <= kFinancialTotalCount; ++n) day.setTotal(n, sales / n);
      bytes.replace((k - 1) * kDayRecordLength, kDayRecordLength, day.bytes());
    }
    std::ofstream out(dir + "/DATA/KPDFIN." + storeNumber(s), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};

Stores& stores() {
  static Stores s;
  return s;
}

void handedBack(Runtime& runtime) {
  runtime.endSuite(0);
}

double runExtraction() {
  Stores& s = stores();
  BenchPlatform host(s.dir, "12-22-2026", "02:30:00");
  Platform& platform = host.platform;
  ProgramTable programs = builtInPrograms();
  for (ProgramEntry& entry : programs)
    if (sameProgramName(entry.name, "KP0850")) entry.main = &handedBack;
  programs.push_back({"KP0850", "bench", ProgramKind::kSuite, &handedBack});
  Suite suite(platform, programs);
  SharedContext context;
  context.SuiteMode = 2;
  context.ExitKey = key::kF1;
  context.DataPath = "DATA\\";
  context.WorkList[1] = " 8";
  const auto start = std::chrono::steady_clock::now();
  const int status = suite.run("KP0855", context);
  const double seconds = secondsSince(start);
  return status == 0 && context.WorkList[1] == "SUMMARY DONE" ? seconds : -1;
}

// Every financial file read whole with read(2).
double floorSeconds() {
  std::vector<char> buffer(kFiscalYearDays * kDayRecordLength);
  const auto start = std::chrono::steady_clock::now();
  for (int s = 0; s < kStores; ++s) {
    const std::string path = stores().dir + "/DATA/KPDFIN." + storeNumber(s);
    const int fd = ::open(path.c_str(), O_RDONLY);
    size_t done = 0;
    for (ssize_t n = 1; n > 0 && done < buffer.size(); done += static_cast<size_t>(n))
      n = ::read(fd, buffer.data() + done, buffer.size() - done);
    benchmark::DoNotOptimize(buffer.data());
    ::close(fd);
  }
  return secondsSince(start);
}

// The reads the extraction makes, and the days the spans cover, by the extraction's code.
void countReads(benchmark::State& state) {
  HostDisk disk(stores().dir, {});
  SummaryExtractor extractor(disk, "DATA\\", SummaryKind::kPeriodToDate, std::nullopt);
  uint64_t spanDays = 0;
  for (const SummaryStore& store : readSummaryStores(disk, "DATA\\KPD050")) {
    extractor.readStore(store);
    std::vector<DayRecord> days;
    FinancialFile file(disk, "DATA\\KPDFIN." + store.number);
    for (uint64_t k = 1; k <= kFiscalYearDays; ++k) days.push_back(file.read(k));
    const auto calendar = resolveStoreCalendar(days);
    if (!calendar) continue;
    const auto span = summarySpan(*calendar, SummaryKind::kPeriodToDate);
    if (span) spanDays += static_cast<uint64_t>(span->last - span->first + 1);
  }
  state.counters["record_reads"] = static_cast<double>(extractor.recordReads());
  state.counters["span_days"] = static_cast<double>(spanDays);
}

void BM_PeriodToDateSummary(benchmark::State& state) {
  stores();
  double run = 0;
  double floor = 0;
  for (auto _ : state) {
    const double seconds = runExtraction();
    if (seconds < 0) {
      state.SkipWithError("the extraction did not hand back with SUMMARY DONE");
      return;
    }
    run += seconds;
    floor += floorSeconds();
    state.SetIterationTime(seconds);
  }
  countReads(state);
  state.counters["ratio_to_floor"] = run / floor;
}

}  // namespace

BENCHMARK(BM_PeriodToDateSummary)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
