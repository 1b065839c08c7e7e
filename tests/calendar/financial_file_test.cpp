/*
 * Checks the 430-byte day record, and the file made of such records, down to single bytes. The
 * record tests put values in through the accessors and compare the raw bytes, both in a whole
 * record and in its 43-byte tail. The file tests work in a temporary directory through a fault
 * disk laid over the host disk, so they can compare the bytes left behind as well as the log of
 * disk operations.
 */
#include "calendar/financial_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "frame/text_file.h"
#include "platform/host_disk.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace kps {
namespace {

TEST(DayRecordTest, BlankRecord) {
  const std::string bytes = DayRecord::blank().bytes();
  // An ASSERT, because the substr and index calls below would reach past the end of a shorter
  // record.
  ASSERT_EQ(bytes.size(), 430u);
  EXPECT_EQ(bytes.substr(0, 380), std::string(380, '\0'));  // totals 1-85: 0
  EXPECT_EQ(bytes.substr(380, 31), std::string(31, ' '));   // fields 86-91
  EXPECT_EQ(bytes.substr(411, 4), std::string(4, '\0'));    // fields 92, 93: 0
  EXPECT_EQ(bytes.substr(415, 7), std::string(7, ' '));     // fields 94-98
  EXPECT_EQ(bytes[422], '\0');                              // field 99
}

TEST(DayRecordTest, TotalsLieWhereTheirNumbersSay) {
  struct Case {
    int field;
    size_t offset;
    size_t width;
  };
  // Fields 1-10 take 8 bytes and fields 11-85 take 4, so field 11 starts at 10 * 8 = 80 and field
  // 85 at 80 + 74 * 4 = 376, ending at 380.
  for (const Case& c :
       {Case{1, 0, 8}, Case{10, 72, 8}, Case{11, 80, 4}, Case{12, 84, 4}, Case{85, 376, 4}}) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(totalOffset(c.field), c.offset);
    DayRecord day = DayRecord::blank();
    day.setTotal(c.field, 365);
    EXPECT_EQ(day.total(c.field), 365);
    const std::string& bytes = day.bytes();
    const std::string blank = DayRecord::blank().bytes();
    // The bytes before and after the field must still equal a blank record, which shows that the
    // setter keeps within the field's width.
    EXPECT_EQ(bytes.substr(0, c.offset), blank.substr(0, c.offset));
    EXPECT_EQ(bytes.substr(c.offset + c.width), blank.substr(c.offset + c.width));
  }
  // 365 as a single is 00 80 36 89.
  DayRecord day = DayRecord::blank();
  day.setTotal(11, 365);
  EXPECT_EQ(day.bytes().substr(80, 4), std::string("\x00\x80\x36\x89", 4));
  // Field 10 keeps a double's precision, field 11 a single's.
  day.setTotal(10, 0.1);
  day.setTotal(12, 0.1);
  EXPECT_EQ(day.total(10), 0.1);
  // 0.1 has no exact binary form, so the 4-byte field gives back the nearest float widened to
  // double; a comparison with plain 0.1 would fail.
  EXPECT_EQ(day.total(12), static_cast<double>(0.1f));
  EXPECT_THROW(totalOffset(0), std::out_of_range);
  EXPECT_THROW(totalOffset(86), std::out_of_range);
}

TEST(DayRecordTest, CalendarFieldsInBothViews) {
  DayRecord day = DayRecord::blank();
  day.setPostingOrientation('W');
  day.setStoredDate("19870131");
  day.setPeriod(12);
  day.setWeek(300);
  day.setDayName("SAT");
  day.setCurrentMark('C');
  day.setStatus('F');
  day.setPeriodMark('P');
  const std::string& bytes = day.bytes();
  EXPECT_EQ(bytes.substr(393, 10), " W        ");
  EXPECT_EQ(bytes.substr(403, 8), "19870131");
  // Two-byte integers, low byte first: 12 is 0c 00 and 300 is 2c 01 (256 + 44). The length is
  // passed because the literal contains a zero byte.
  EXPECT_EQ(bytes.substr(411, 4), std::string("\x0c\x00\x2c\x01", 4));
  EXPECT_EQ(bytes.substr(415, 7), "SATCF P");

  // The tail holds bytes 387-429 and reads the same values.
  const DayRecord tail = DayRecord::tail(bytes.substr(387));
  EXPECT_TRUE(tail.isTail());
  EXPECT_EQ(tail.postingOrientation(), 'W');
  EXPECT_EQ(tail.storedDate(), "19870131");
  EXPECT_EQ(tail.date(), (DateParts{1, 31, 1987}));
  EXPECT_EQ(tail.period(), 12);
  EXPECT_EQ(tail.week(), 300);
  EXPECT_EQ(tail.dayName(), "SAT");
  EXPECT_EQ(tail.currentMark(), 'C');
  EXPECT_EQ(tail.status(), 'F');
  EXPECT_EQ(tail.periodMark(), 'P');
  // The totals lie in bytes 0-379, ahead of the tail's first byte 387, so a tail refuses to read
  // them.
  EXPECT_THROW(tail.total(1), std::logic_error);
  EXPECT_THROW(DayRecord::tail("short"), std::invalid_argument);
}

TEST(DayRecordTest, ClearingTotalsKeepsTheCalendarFields) {
  DayRecord day = DayRecord::blank();
  for (int field = 1; field <= 85; ++field) day.setTotal(field, field * 1.5);
  Record raw = day.record();
  // Set on the raw record so that clearing finds something to remove in fields 86-89 and 97, and
  // something to leave in field 99 and the filler.
  raw.setText(380, 13, "ABCDEFGHIJKLM");  // fields 86-89
  raw.setText(420, 1, "R");               // field 97
  raw.bytes()[422] = '\x07';              // field 99
  raw.bytes()[429] = '\x09';              // filler
  DayRecord filled(raw);
  filled.setPostingOrientation('D');
  filled.setStoredDate("19870131");
  filled.setPeriod(3);
  filled.setCurrentMark('C');

  filled.clearTotals();
  for (int field = 1; field <= 85; ++field) EXPECT_EQ(filled.total(field), 0) << field;
  const std::string& bytes = filled.bytes();
  EXPECT_EQ(bytes.substr(0, 380), std::string(380, '\0'));
  EXPECT_EQ(bytes.substr(380, 23), std::string(23, ' '));  // 86-90: orientation gone
  // Byte 420 is blanked although it lies beyond the date and period, which are kept.
  EXPECT_EQ(bytes[420], ' ');
  EXPECT_EQ(filled.storedDate(), "19870131");
  EXPECT_EQ(filled.period(), 3);
  EXPECT_EQ(filled.currentMark(), 'C');
  EXPECT_EQ(bytes[422], '\x07');
  EXPECT_EQ(bytes[429], '\x09');
}

class FinancialFileTest : public ::testing::Test {
 protected:
  std::string host(const std::string& name) const { return dir.file(name); }
  // The order of these members matters: hostDisk is built from the path of dir, and disk from
  // hostDisk.
  test::TempDir dir;
  HostDisk hostDisk{dir.path(), {}};
  test::FaultDisk disk{hostDisk};
};

TEST_F(FinancialFileTest, NameOfTheStoresFile) {
  SharedContext context;
  context.DataPath = "C:\\DATA\\";
  context.StoreNumber = "007";
  EXPECT_EQ(FinancialFile::nameFor(context), "C:\\DATA\\KPDFIN.007");
}

TEST_F(FinancialFileTest, AFileWithoutAWholeRecordIsMadeAnewWithBlankRecords) {
  for (const std::string& before : {std::string(), std::string(429, 'x')}) {
    SCOPED_TRACE(before.size());
    if (before.empty()) {
      if (disk.exists("KPDFIN.001")) disk.remove("KPDFIN.001");
    } else {
      test::writeHostFile(host("KPDFIN.001"), before);
    }
    int notices = 0;
    FinancialFile file = openFinancialFile(
        disk, "KPDFIN.001", 450, [&] { ++notices; }, [&] { notices += 10; });
    // The first callback adds 1 and the second 10, so 11 stands for one call of each.
    EXPECT_EQ(notices, 11);
    EXPECT_EQ(file.recordCount(), 450u);
    std::string expected;
    for (int i = 0; i < 450; ++i) expected += DayRecord::blank().bytes();
    EXPECT_EQ(test::readHostFile(host("KPDFIN.001")), expected);
  }
  // Made beside the file and renamed into place, never written in place.
  EXPECT_NE(std::find(disk.log().begin(), disk.log().end(),
                      "rename " + temporaryNameFor("KPDFIN.001") + " KPDFIN.001"),
            disk.log().end());
}

TEST_F(FinancialFileTest, AFileWithRecordsIsOpenedAsItIs) {
  const std::string one = std::string(430, 'a');
  // 434 bytes hold one whole record and four bytes more. That is enough for the file to be opened
  // unchanged, neither trimmed nor extended to the 500 records asked for.
  test::writeHostFile(host("KPDFIN.001"), one + "tail");
  int notices = 0;
  FinancialFile file = openFinancialFile(disk, "KPDFIN.001", 500, [&] { ++notices; });
  EXPECT_EQ(notices, 0);
  EXPECT_EQ(file.recordCount(), 1u);
  EXPECT_EQ(test::readHostFile(host("KPDFIN.001")), one + "tail");
}

TEST_F(FinancialFileTest, TheTailViewReadsAndWritesOnlyBytes387To429) {
  std::string contents;
  for (int k = 0; k < 3; ++k) {
    // The pattern starts 7 letters later in each record, so bytes taken from the wrong record
    // would not match.
    for (int i = 0; i < 430; ++i) contents += static_cast<char>('A' + (k * 7 + i) % 26);
  }
  test::writeHostFile(host("KPDFIN.001"), contents);
  FinancialFile file(disk, "KPDFIN.001");
  disk.clearLog();

  DayRecord tail = file.readTail(2);
  EXPECT_EQ(tail.bytes(), contents.substr(430 + 387, 43));
  tail.setPeriod(5);
  tail.setStatus('Z');
  file.writeTail(2, tail);

  EXPECT_EQ(file.records().recordReads(), 1u);
  EXPECT_EQ(file.records().recordWrites(), 1u);
  // Record 2 starts at byte 430 and its tail at 430 + 387 = 817; the 43 bytes reach the record's
  // end. The log was cleared before the read, which leaves no entry in it.
  EXPECT_EQ(disk.log(), std::vector<std::string>{"write KPDFIN.001 817 43"});
  std::string expected = contents;
  expected.replace(430 + 387, 43, tail.bytes());
  EXPECT_EQ(test::readHostFile(host("KPDFIN.001")), expected);
  // Day record 2 seen whole carries the new values.
  EXPECT_EQ(file.read(2).period(), 5);
  EXPECT_EQ(file.read(2).status(), 'Z');
  // The two views don't mix: a tail can't be written as a whole record, nor a whole record as a
  // tail.
  EXPECT_THROW(file.write(2, tail), std::logic_error);
  EXPECT_THROW(file.writeTail(2, file.read(2)), std::logic_error);
}

TEST_F(FinancialFileTest, ExtendingOverwritesATornLastRecord) {
  test::writeHostFile(host("KPDFIN.001"), std::string(430, 'a') + "torn");
  FinancialFile file(disk, "KPDFIN.001");
  file.extendWithBlankRecords(3);
  EXPECT_EQ(test::readHostFile(host("KPDFIN.001")),
            std::string(430, 'a') + DayRecord::blank().bytes() + DayRecord::blank().bytes());
  disk.clearLog();
  // The file already has three records, so asking for two must not touch the disk.
  file.extendWithBlankRecords(2);
  EXPECT_TRUE(disk.log().empty());
}

TEST_F(FinancialFileTest, AFileThatCannotBeOpenedIsAnErrorAtTheCallersLine) {
  hostDisk.makeDirectory("KPDFIN.001");  // a directory where the file should be
  unsigned line = 0;
  try {
    // The call has to stay on the line right after this one, since the error is expected to carry
    // the line number of the call.
    line = __LINE__ + 1;
    openFinancialFile(disk, "KPDFIN.001", 450);
    FAIL();
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), err::kPathFileAccess);
    EXPECT_EQ(error.location(), line);  // the support desk can tell the callers apart
  }
}

}  // namespace
}  // namespace kps
