#include <gtest/gtest.h>

#include "decode/night_fixture.h"

namespace kps::test {
namespace {

// One hour of a weekday record: a single at byte 0 and a 16-bit integer at byte 4. At six bytes
// each, 24 hours fill bytes 0 to 143 of the 256.
struct Slot {
  double amount = 0;
  int16_t count = 0;
};

class ManualHourlyDecodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handedLog().clear();
    // Both recorders end the suite, so a run stops at the first program it hands over to: CALLER
    // after success, KP0000 after an error.
    suite.programs.push_back(recorder<"CALLER", Then::kEndSuite>());
    suite.programs.push_back(recorder<"KP0000", Then::kEndSuite>());
    if (!suite.disk.isDirectory("DATA")) suite.disk.makeDirectory("DATA");
    SharedContext& c = suite.context;
    c.DataPath = "DATA\\";
    c.StoreNumber = "999";
    c.ReturnProgram = "CALLER";
    c.PayrollFlag = "Y";
    c.PollDate = "1221";
    c.PollYear = "88";
    c.DeviceIndex = 2;
    // Column 7 of the selected row supplies the .001 extension of both data files. Row 1 stays
    // empty, so taking the wrong row would miss them.
    c.DeviceTable[2][7] = "001";
  }

  void writeHours(const std::vector<std::pair<double, double>>& hours) {
    RecordFile file(suite.disk, "DATA\\KPDHOUR.001", 24);
    // Index 0 goes to record 1. Both figures are singles, so an hour's count can carry a fraction
    // that the stock record's integer cannot.
    for (size_t h = 0; h < hours.size(); ++h) {
      Record hour(std::string(24, ' '));
      hour.setSingle(0, hours[h].first);
      hour.setSingle(4, hours[h].second);
      file.write(h + 1, hour);
    }
  }

  Record stockRecord(uint64_t weekday) {
    return RecordFile(suite.disk, "DATA\\KPDAYSTK.001", 256).read(weekday);
  }

  // hour counts from 1: hour 24 starts at byte 138 and its count ends at byte 143. An hour of 0
  // would wrap the unsigned offset.
  static Slot slot(const Record& day, size_t hour) {
    size_t at = 6 * (hour - 1);
    return {day.single(at), day.integer(at + 4)};
  }

  HeadlessSuite suite;
};

TEST_F(ManualHourlyDecodeTest, EachHourIsAveragedIntoTheWeekdaysSlotAndCountsStayWhole) {
  struct Case {
    Slot stored;
    double amount;
    double count;
    Slot expected;
  };
  // A slot that holds a value becomes the mean of old and new: (100 + 120) / 2 = 110, and (3 + 6)
  // / 2 = 4.5. The 2.5 and 4.5 counts tell the rounding apart from half-to-even, which would give
  // 2 and 4.
  const std::vector<Case> cases = {
      {{0, 0}, 120.50, 3, {120.50, 3}},  // no value yet: the day's own
      {{100, 3}, 120, 6, {110, 5}},      // 4.5 is stored as 5
      {{100, 10}, 120, 13, {110, 12}},   // 11.5 is stored as 12
      {{50, 7}, 0, 0, {25, 4}},          // a quiet hour halves the average (3.5 -> 4)
      {{0, 0}, 0.25, 2.5, {0.25, 3}},    // a first count is rounded too
      {{-50, -4}, 120, 6, {35, 1}},      // a slot below 0 is averaged like any other
      {{-80, -9}, 0, 0, {-40, -5}},      // -4.5 rounds away from zero
  };
  Record day(256);
  std::vector<std::pair<double, double>> hours(24, {0, 0});
  for (size_t i = 0; i < cases.size(); ++i) {
    size_t at = 6 * i;
    day.setSingle(at, cases[i].stored.amount);
    day.setInteger(at + 4, cases[i].stored.count);
    hours[i] = {cases[i].amount, cases[i].count};
  }
  // Each byte behind the slots gets its own value, so a shifted or overwritten tail fails the last
  // comparison.
  for (size_t at = 144; at < 256; ++at) day.bytes()[at] = static_cast<char>(at);
  RecordFile(suite.disk, "DATA\\KPDAYSTK.001", 256).write(6, day);
  writeHours(hours);

  auto run = suite.run("KP0DMAN1");

  ASSERT_EQ(run.status, 0) << run.failure;
  Record after = stockRecord(6);
  for (size_t i = 0; i < cases.size(); ++i) {
    Slot got = slot(after, i + 1);
    EXPECT_FLOAT_EQ(static_cast<float>(got.amount), static_cast<float>(cases[i].expected.amount))
        << "hour " << i + 1;
    EXPECT_EQ(got.count, cases[i].expected.count) << "hour " << i + 1;
  }
  EXPECT_EQ(after.bytes().substr(144), day.bytes().substr(144));  // not this program's bytes
}

TEST_F(ManualHourlyDecodeTest, ThePollDatesWeekdayRecordIsTheOnlyOneWrittenAndControlGoesBack) {
  writeHours(std::vector<std::pair<double, double>>(24, {10, 2}));
  auto run = suite.run("KP0DMAN1");

  ASSERT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(run.row(1), "***BEGIN JOB DMAN1*** Version : 3.1:001");
  EXPECT_EQ(run.row(2), "Payroll Flag : Y");
  EXPECT_EQ(run.row(3), "Poll Date    : 1221");
  EXPECT_NE(readHostFile(suite.path("KPSRUN.LOG")).find("KP0DMAN1  Payroll Flag : Y"),
            std::string::npos);
  // 12-21-88 is a Wednesday: record 6; the file grows to it, records 1-5 hold no values.
  EXPECT_EQ(readHostFile(suite.path("DATA/KPDAYSTK.001")).size(), 6u * 256);
  // Nothing was stored before, so the count of 2 goes in unhalved, and hour 24 shows that the last
  // slot is reached.
  EXPECT_EQ(slot(stockRecord(6), 24).count, 2);
  EXPECT_EQ(stockRecord(5).bytes(), std::string(256, '\0'));
  EXPECT_EQ(handedNames(), (std::vector<std::string>{"CALLER"}));
  EXPECT_EQ(run.context.StoreNumber, "");
}

// A night run again for a poll date that was decoded (an operator re-running after a
// failure) does not fold the day in a second time; the run log says so. Asked for
// (kps --decode-again), it does.
TEST_F(ManualHourlyDecodeTest, ASecondDecodeOfThePollDateIsNotAveragedInAgainUnlessAskedFor) {
  writeHours(std::vector<std::pair<double, double>>(24, {100, 4}));
  ASSERT_EQ(suite.run("KP0DMAN1").status, 0);
  EXPECT_FLOAT_EQ(static_cast<float>(slot(stockRecord(6), 12).amount), 100);
  writeHours(std::vector<std::pair<double, double>>(24, {200, 8}));  // the day decoded again
  for (int night = 0; night < 2; ++night) {
    ASSERT_EQ(suite.run("KP0DMAN1").status, 0);
    EXPECT_FLOAT_EQ(static_cast<float>(slot(stockRecord(6), 12).amount), 100);
    EXPECT_EQ(slot(stockRecord(6), 12).count, 4);
  }
  const std::string log = readHostFile(suite.path("KPSRUN.LOG"));
  EXPECT_NE(log.find("KP0DMAN1  Poll date 12-21-88 was decoded before: the day-part stock file is "
                     "not averaged again..."),
            std::string::npos)
      << log;
  EXPECT_EQ(handedNames(), (std::vector<std::string>{"CALLER", "CALLER", "CALLER"}));

  // Another poll date of the same weekday is folded in as ever.
  suite.context.PollDate = "1228";
  ASSERT_EQ(suite.run("KP0DMAN1").status, 0);
  EXPECT_FLOAT_EQ(static_cast<float>(slot(stockRecord(6), 12).amount), 150);

  // Asked for, the same poll date is folded in once more.
  suite.platform.decodeAgain = true;
  ASSERT_EQ(suite.run("KP0DMAN1").status, 0);
  EXPECT_FLOAT_EQ(static_cast<float>(slot(stockRecord(6), 12).amount), 175);
  EXPECT_NE(readHostFile(suite.path("KPSRUN.LOG")).find("decoded again, as asked"),
            std::string::npos);
}

// A run broken off after it noted the poll date but before it wrote the stock record:
// the next run puts the slots the decode gave into the stock record, once.
TEST_F(ManualHourlyDecodeTest, ARunBrokenOffBeforeTheStockRecordIsCompletedByTheNext) {
  writeHours(std::vector<std::pair<double, double>>(24, {100, 4}));
  ASSERT_EQ(suite.run("KP0DMAN1").status, 0);
  const Record folded = stockRecord(6);
  Record before(256);
  for (size_t at = 144; at < 256; ++at) before.bytes()[at] = 'x';
  RecordFile(suite.disk, "DATA\\KPDAYSTK.001", 256).write(6, before);  // as before the run
  ASSERT_EQ(suite.run("KP0DMAN1").status, 0);
  const Record completed = stockRecord(6);
  EXPECT_EQ(completed.bytes().substr(0, 144), folded.bytes().substr(0, 144));
  EXPECT_EQ(completed.bytes().substr(144), std::string(112, 'x'));
}

TEST_F(ManualHourlyDecodeTest, FailuresLeaveTheStockFileUnwritten) {
  struct Case {
    const char* what;
    size_t hours;
    double count;
    float deviceIndex;
    const char* error;
  };
  // Hour 24 is absent in the first case; 70000 exceeds the 16-bit maximum of 32767 in the second;
  // row 3 was given no store number; index 40 has no row at all.
  for (const Case& c : {Case{"a missing hour", 23, 1, 2, "ERROR   62"},
                        Case{"a count too large", 24, 70000, 2, "ERROR    6"},
                        Case{"no such device", 24, 1, 3, "ERROR    9"},
                        Case{"a device index past the table", 24, 1, 40, "ERROR    9"}}) {
    HeadlessSuite fresh;
    fresh.programs = suite.programs;
    fresh.context = suite.context;
    fresh.context.DeviceIndex = c.deviceIndex;
    fresh.disk.makeDirectory("DATA");
    handedLog().clear();
    {
      // The block ends this RecordFile's life before the program opens the same file.
      RecordFile file(fresh.disk, "DATA\\KPDHOUR.001", 24);
      for (size_t h = 1; h <= c.hours; ++h) {
        Record hour(24);
        hour.setSingle(4, c.count);
        file.write(h, hour);
      }
    }
    fresh.keys("{Enter}");
    auto run = fresh.run("KP0DMAN1");

    EXPECT_EQ(handedNames(), (std::vector<std::string>{"KP0000"})) << c.what;
    EXPECT_NE(readHostFile(fresh.path("KPDELOG")).find(std::string("PROG KP0DMAN1  ") + c.error),
              std::string::npos)
        << c.what;
    // An empty file passes, as opening may create one, but a single written byte does not.
    EXPECT_FALSE(hostFileExists(fresh.path("DATA/KPDAYSTK.001")) &&
                 !readHostFile(fresh.path("DATA/KPDAYSTK.001")).empty())
        << c.what;
  }
}

TEST_F(ManualHourlyDecodeTest, APollDateThatIsNoDateIsRefusedBeforeAnyFileIsOpened) {
  // The blank inside the date makes it invalid. The test writes neither file itself, so finding
  // one afterwards would mean the program had opened it.
  suite.context.PollDate = "12 1";
  suite.keys("{Enter}");
  auto run = suite.run("KP0DMAN1");
  EXPECT_EQ(handedNames(), (std::vector<std::string>{"KP0000"}));
  EXPECT_FALSE(hostFileExists(suite.path("DATA/KPDAYSTK.001")));
  EXPECT_FALSE(hostFileExists(suite.path("DATA/KPDHOUR.001")));
}

}  // namespace
}  // namespace kps::test
