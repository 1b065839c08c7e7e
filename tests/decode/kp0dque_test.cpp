/*
 * Runs the decode queue KP0DQUE with recording programs around it and checks the order of
 * hand-overs, the context each program received, the run log and the files. The queue is entered
 * again after each hand-back, and Phase, DeviceIndex and QueueStore in the shared context tell it
 * where to go on. Some tests set these by hand to enter at a later phase. The decode flags in
 * KPDPCT live on disk instead, which is what lets a broken night be resumed. writeDecodeSetUp
 * rewrites its files and some context fields, so a test's own changes to those come after it.
 */
#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "decode/night_fixture.h"
#include "frame/text_file.h"

namespace kps::test {
namespace {

class DecodeQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handedLog().clear();
    // KP0CLOSE goes on to the program named in HelpKey, and the programs without a second argument
    // hand back to ReturnProgram, which brings the queue round again. KP0PQUE and KP0000 end the
    // suite; without such an end the chain would have nowhere to stop.
    for (const ProgramEntry& entry :
         {recorder<"KP0CLOSE", Then::kStartHelpKey>(), recorder<"POSDEC01">(),
          recorder<"POSDEC02">(), recorder<"POSDEC03">(), recorder<"KP0SFCA">(),
          recorder<"KP0SFCB">(), recorder<"KP0SFC1">(), recorder<"KP0DMAN1">(),
          recorder<"KP0RQUE">(), recorder<"KP0PCPC">(), recorder<"KP0PQUE", Then::kEndSuite>(),
          recorder<"KP0000", Then::kEndSuite>()})
      suite.programs.push_back(entry);
  }

  // The run log's lines without their date, time and program columns.
  std::vector<std::string> runLogLines() {
    std::vector<std::string> lines;
    std::istringstream in(readHostFile(suite.path("KPSRUN.LOG")));
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // The cut removes a fixed 30 characters. A line of 30 or fewer is kept whole, since substr
      // would throw on one shorter than 30.
      lines.push_back(line.size() > 30 ? line.substr(30) : line);
    }
    return lines;
  }

  std::string runLog() { return readHostFile(suite.path("KPSRUN.LOG")); }

  // Gives record n of the device file, counted from 1, as raw bytes, so that a test can compare
  // the fields the queue must leave alone as well as the flag.
  std::string pct(uint64_t n) {
    return recordBytes(suite, "DATA\\KPDPCT", decode::kCommRecordLength, n);
  }

  HeadlessSuite suite;
};

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_F(DecodeQueueTest, TwoDevicesOfOneStoreAreDecodedInTurnWithTheStoresReportsOnceBetween) {
  // Records 1 and 3 belong to store 001 with a training register between them. Their payroll days,
  // 6 and 3, differ so that one poll date gives the two devices different payroll flags.
  writeDecodeSetUp(suite, {{"001", "POSDEC01", "A B  ", "6"},
                           {"T01", "POSDEC09", "C", "6"},
                           {"001", "POSDEC02", "", "3"}});
  const std::string trainingBefore = pct(2);
  auto run = suite.run("KP0DQUE");

  ASSERT_EQ(run.status, 0) << run.failure;
  // After POSDEC01 the codes A and B run before the reports. The second device has no codes and
  // its store already has its reports, so the KP0RQUE after POSDEC02 is the system summary.
  EXPECT_EQ(handedNames(),
            (std::vector<std::string>{"KP0CLOSE", "POSDEC01", "KP0SFCA", "KP0SFCB", "KP0RQUE",
                                      "KP0CLOSE", "POSDEC02", "KP0RQUE", "KP0PQUE"}));

  auto close = handedTo("KP0CLOSE");
  EXPECT_EQ(close[0].HelpKey, "POSDEC01");
  EXPECT_EQ(close[0].ReturnProgram, "kp0dque");
  EXPECT_EQ(close[0].Phase, 101);
  EXPECT_EQ(close[0].DeviceIndex, 1);
  EXPECT_EQ(close[0].PayrollFlag, "Y");  // 12-21-88 is a Wednesday, weekday code 6
  EXPECT_EQ(close[0].DecodeFileName, "DAT1221.001");
  EXPECT_EQ(close[0].PollDate, "1221");
  EXPECT_EQ(close[0].PollYear, "88");
  EXPECT_EQ(close[0].DeviceCount, 2);
  // The five-character code field is wrapped in a leading * and a closing @. Codes are taken from
  // the front, and blanks between them are passed over.
  EXPECT_EQ(close[0].DeviceTable[1][3], "*A B  @");
  EXPECT_EQ(close[0].DeviceTable[1][5], "N");
  EXPECT_EQ(close[0].DeviceTable[1][6], "PHONE 5551234       ");
  EXPECT_EQ(close[0].DeviceTable[2][9], "POSDEC02");  // the training register takes no row
  EXPECT_EQ(close[0].DeviceTable[3][7], "");
  EXPECT_EQ(close[1].HelpKey, "POSDEC02");
  EXPECT_EQ(close[1].DeviceIndex, 2);
  EXPECT_EQ(close[1].PayrollFlag, "N");

  auto codeA = handedTo("KP0SFCA").at(0);
  EXPECT_EQ(codeA.Phase, 99);
  EXPECT_EQ(codeA.ReturnProgram, "kp0dque");
  // The code is removed from the table before its program starts: "*A B  @" has lost its * and A
  // here. If A stayed in front, the hand-back would start KP0SFCA again.
  EXPECT_EQ(codeA.DeviceTable[1][3], " B  @");

  auto reports = handedTo("KP0RQUE");
  // Phase 2 brings control back from the store's reports to look for the next device. The summary
  // run further down carries phase 5, which leads to the end of the night.
  EXPECT_EQ(reports[0].Phase, 2);
  EXPECT_EQ(reports[0].ReturnProgram, "kp0dque");
  EXPECT_EQ(reports[0].StoreNumber, "001");
  EXPECT_EQ(reports[0].QueueStore, 1);
  EXPECT_EQ(reports[0].DailyReportFlag, 1);
  EXPECT_EQ(reports[1].Phase, 5);
  EXPECT_EQ(reports[1].ReturnProgram, "KP0DQUE");
  auto printQueue = handedTo("KP0PQUE").at(0);
  EXPECT_EQ(printQueue.Phase, 0);
  EXPECT_EQ(printQueue.ReturnProgram, "KP0DQUE");

  // Each "Executing" line is one entry into the queue, so the list shows which phases follow one
  // another. The * is looked up as KP0SFC*, which does not exist, and the check moves on in the
  // same entry without a hand-over.
  EXPECT_EQ(runLogLines(), (std::vector<std::string>{
                               "Executing P.O.S. decode QUE program... Phase is  0 ",
                               "Initializing and loading P.O.S decode parameters...",
                               "Current date is 12-21-1988... Last poll date was 12-21-88...",
                               "Setting Payroll decode flag...",
                               "Chaining to EC01 P.O.S. decode program...",
                               "Executing P.O.S. decode QUE program... Phase is  101 ",
                               "Checking for special function codes...",
                               "Invalid special function code detected ====>KP0SFC*",
                               "Executing P.O.S. decode QUE program... Phase is  99 ",
                               "Checking for special function codes...",
                               "Executing P.O.S. decode QUE program... Phase is  99 ",
                               "Checking for special function codes...",
                               "End of special function code check...",
                               "Executing P.O.S. decode QUE program... Phase is  2 ",
                               "Running daily reports for store 001...",
                               "Executing P.O.S. decode QUE program... Phase is  2 ",
                               "Chaining to EC02 P.O.S. decode program...",
                               "Executing P.O.S. decode QUE program... Phase is  101 ",
                               "Checking for special function codes...",
                               "Invalid special function code detected ====>KP0SFC*",
                               "End of special function code check...",
                               "Executing P.O.S. decode QUE program... Phase is  2 ",
                               "Running system summary reports...",
                               "Executing P.O.S. decode QUE program... Phase is  5 ",
                               "P.O.S. decode and reporting sequence has ended...",
                               "*** job ended normally",
                           }));

  // Only the decode flags change; the training register's record is left as it was.
  std::string first = deviceRecord({"001", "POSDEC01", "A B  ", "6"}).bytes();
  // Byte 14 of the record holds the decode flag. Comparing the whole record proves that the phone
  // number, the codes and the unused tail survive the update.
  first[14] = 'N';
  EXPECT_EQ(pct(1), first);
  EXPECT_EQ(pct(2), trainingBefore);
  EXPECT_EQ(pct(3)[14], 'N');
  // Bytes 24 to 29 of the store's control record held 000000 before the run and now carry the poll
  // date.
  EXPECT_EQ(recordBytes(suite, "DATA\\KPD050", 256, 1).substr(24, 6), "122188");
  // No message for headquarters: nothing printed, and the file is there, empty.
  EXPECT_EQ(suite.printer.printed(), "");
  EXPECT_EQ(readHostFile(suite.path("msg.txt")), "");
  EXPECT_TRUE(suite.speaker.log().empty());
}

TEST_F(DecodeQueueTest, TheMessageFileIsPrintedForHeadquartersAndEmptied) {
  writeDecodeSetUp(suite, {});
  writeHostFile(suite.path("msg.txt"), "STORE 001: cooler serviced\r\n\r\nCall J. at 9\r\n");
  suite.printer.failures = 1;  // not ready once: the operator presses Enter
  suite.keys("{Enter}");
  auto run = suite.run("KP0DQUE");

  ASSERT_EQ(run.status, 0) << run.failure;
  // The text opens with the first three bytes of PrinterCodes and ends with a form feed. The
  // heading appears once although the printer failed once, so the retry must not repeat what was
  // printed, and the empty message line is kept.
  EXPECT_EQ(suite.printer.printed(),
            "\x1b\x0f\x01* * * *   Message to Headquarters Report   * * * *\r\n"
            "STORE 001: cooler serviced\r\n\r\nCall J. at 9\r\n\f");
  EXPECT_EQ(readHostFile(suite.path("msg.txt")), "");
  EXPECT_EQ(occurrences(runLog(), "No P.O.S devices set in the communications parameters..."), 1u);
  // With no devices there are no store reports, but the system summary and the print queue still
  // follow.
  EXPECT_EQ(handedNames(), (std::vector<std::string>{"KP0RQUE", "KP0PQUE"}));
}

TEST_F(DecodeQueueTest, ManualModeDecodesEveryDeviceFromTheHourlyFileThenPostsIt) {
  writeDecodeSetUp(suite, {{"001", "POSDEC01", "AB"}, {"002", "POSDEC02", ""}}, "122188",
                   {"001", "002"});
  suite.context.DecodeMode = "MANUAL";
  auto run = suite.run("KP0DQUE");

  ASSERT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(handedNames(),
            (std::vector<std::string>{"KP0CLOSE", "KP0DMAN1", "KP0SFC1", "KP0RQUE", "KP0CLOSE",
                                      "KP0DMAN1", "KP0SFC1", "KP0RQUE", "KP0RQUE", "KP0PQUE"}));
  auto close = handedTo("KP0CLOSE");
  EXPECT_EQ(close[0].HelpKey, "KP0DMAN1");
  // Manual mode replaces the device's own codes, here AB, with the single code 1, so KP0SFC1 runs
  // after each KP0DMAN1. No * is put in front, which is why the log has no invalid-code line.
  EXPECT_EQ(close[0].DeviceTable[1][3], "1@");
  EXPECT_EQ(close[0].DeviceTable[2][3], "1@");
  // The mode has been cleared by the time the first program is started; the later devices are
  // still decoded manually because HelpKey and the code list no longer depend on it.
  EXPECT_EQ(close[0].DecodeMode, "");
  // Each store's reports follow its own first device.
  auto reports = handedTo("KP0RQUE");
  EXPECT_EQ(reports[0].StoreNumber, "001");
  EXPECT_EQ(reports[1].StoreNumber, "002");
  EXPECT_EQ(reports[1].QueueStore, 2);
  EXPECT_EQ(runLog().find("Invalid special function code"), std::string::npos);
  EXPECT_EQ(recordBytes(suite, "DATA\\KPD050", 256, 2).substr(24, 6), "122188");
}

TEST_F(DecodeQueueTest, ARunBrokenOffIsTakenUpWithTheDevicesStillMarked) {
  // SetUp has already entered a POSDEC02. The test relies on the entry added last being the one
  // that runs, both for this failing recorder and for the working one added before the second run.
  suite.programs.push_back(recorder<"POSDEC02", Then::kFail>());
  writeDecodeSetUp(suite, {{"001", "POSDEC01"}, {"001", "POSDEC02"}, {"001", "POSDEC03"}});
  // The copy is taken before the run because the programs change the context as they go. Restoring
  // it later makes the second run start from the beginning, with nothing but the files to tell it
  // what was done.
  const SharedContext started = suite.context;
  suite.keys("{Enter}");
  auto broken = suite.run("KP0DQUE");

  EXPECT_EQ(broken.status, 0);
  EXPECT_EQ(handedNames(), (std::vector<std::string>{"KP0CLOSE", "POSDEC01", "KP0RQUE", "KP0CLOSE",
                                                     "POSDEC02", "KP0000"}));
  // The recorder calls beginProgram before it throws, so the log names POSDEC02 and not the queue.
  // Its err::kDeviceIo is logged as 57.
  EXPECT_NE(readHostFile(suite.path("KPDELOG")).find("PROG POSDEC02  ERROR   57"),
            std::string::npos);
  EXPECT_EQ(pct(1)[14], 'N');
  EXPECT_EQ(pct(2)[14], 'Y');  // its decode did not finish
  EXPECT_EQ(pct(3)[14], 'Y');

  handedLog().clear();
  suite.programs.push_back(recorder<"POSDEC02">());
  suite.context = started;
  auto resumed = suite.run("KP0DQUE");

  ASSERT_EQ(resumed.status, 0) << resumed.failure;
  // The new run no longer knows that store 001 had its reports, so they run again after POSDEC02.
  // The KP0RQUE after POSDEC03 is the summary.
  EXPECT_EQ(handedNames(), (std::vector<std::string>{"KP0CLOSE", "POSDEC02", "KP0RQUE", "KP0CLOSE",
                                                     "POSDEC03", "KP0RQUE", "KP0PQUE"}));
  // A finished device keeps its row in the table and is stepped over, so POSDEC02 is still device
  // 2.
  EXPECT_EQ(handedTo("KP0CLOSE")[0].DeviceIndex, 2);
  for (uint64_t n = 1; n <= 3; ++n) EXPECT_EQ(pct(n)[14], 'N') << "record " << n;
}

TEST_F(DecodeQueueTest, AStoreMissingFromTheStoreControlFileGetsItsReportsWithoutThePollDate) {
  // The one device belongs to store 002 while the control file lists store 001, so the search for
  // its record finds nothing.
  writeDecodeSetUp(suite, {{"002", "POSDEC01"}}, "122188", {"001"});
  const std::string control = readHostFile(suite.path("DATA/KPD050"));
  auto run = suite.run("KP0DQUE");

  ASSERT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(occurrences(runLog(), "Store #002 is not in then store control file..."), 1u);
  // The size is asserted first because the next line indexes both entries.
  ASSERT_EQ(suite.speaker.log().size(), 2u);
  EXPECT_TRUE(suite.speaker.log()[0].beep && suite.speaker.log()[1].beep);
  EXPECT_EQ(readHostFile(suite.path("DATA/KPD050")), control);
  EXPECT_EQ(handedTo("KP0RQUE").at(0).StoreNumber, "002");
}

TEST_F(DecodeQueueTest, ThePollDatesWeekdayDecidesThePayrollFlag) {
  struct Case {
    std::string pollDate;
    std::string payrollDay;
    std::string flag;
  };
  // The expected codes rise with the days of the week: Saturday 2, Monday 4, Wednesday 6. Years 26
  // and 00 must be read as 2026 and 2000, since another century would shift the weekday. A blank
  // payroll day matches no weekday.
  for (const Case& c : {Case{"122188", "6", "Y"}, Case{"122188", "5", "N"},
                        Case{"122126", "4", "Y"},  // 12-21-2026, a Monday
                        Case{"010100", "2", "Y"},  // 01-01-2000, a Saturday
                        Case{"122188", " ", "N"}}) {
    HeadlessSuite fresh;
    fresh.programs = suite.programs;
    handedLog().clear();
    writeDecodeSetUp(fresh, {{"001", "POSDEC01", "", c.payrollDay}}, c.pollDate);
    auto run = fresh.run("KP0DQUE");
    ASSERT_EQ(run.status, 0) << run.failure;
    EXPECT_EQ(handedTo("KP0CLOSE").at(0).PayrollFlag, c.flag)
        << c.pollDate << " payroll day " << c.payrollDay;
  }
}

TEST_F(DecodeQueueTest, MoreThan32DevicesDecodeTheFirst32AndNameTheOthers) {
  // Record 5 becomes a training register, which uses no row, so the 32 rows are filled by records
  // 1 to 4 and 6 to 33. Records 34 and 35 are left over, each with a store or program of its own
  // to recognise in the log.
  std::vector<Device> devices(35, Device{"001", "POSDEC01"});
  devices[4].store = "T01";
  devices[33].program = "POSDEC02";
  devices[34].store = "003";
  writeDecodeSetUp(suite, devices);
  auto run = suite.run("KP0DQUE");

  ASSERT_EQ(run.status, 0) << run.failure;
  auto close = handedTo("KP0CLOSE");
  ASSERT_EQ(close.size(), 32u);
  EXPECT_EQ(close[0].DeviceCount, 32);
  std::string log = runLog();
  // The queue is entered again after every hand-back, so a count of one shows that the warning
  // comes from loading the table and is not repeated on later entries.
  EXPECT_EQ(occurrences(log,
                        "More than 32 P.O.S devices set in the communications "
                        "parameters: only the first 32 are decoded..."),
            1u);
  EXPECT_EQ(occurrences(log,
                        "Device left out: KPDPCT record 34, store 001, decode program "
                        "POSDEC02..."),
            1u);
  EXPECT_EQ(occurrences(log,
                        "Device left out: KPDPCT record 35, store 003, decode program "
                        "POSDEC01..."),
            1u);
  // A total of two means the training register in record 5 is not reported as left out.
  EXPECT_EQ(occurrences(log, "Device left out"), 2u);
  EXPECT_EQ(pct(33)[14], 'N');
  // Devices that were left out stay marked Y, so their data is not taken for decoded.
  EXPECT_EQ(pct(34)[14], 'Y');
  EXPECT_EQ(pct(35)[14], 'Y');
}

TEST_F(DecodeQueueTest, WithoutAPollDateTheQueueStopsBeforeAnyDevice) {
  struct Case {
    bool fileThere;
    std::string pollDate;
    int error;
  };
  // A missing file gives 53. A date that cannot be read gives 62: the month is blank, the month is
  // 13, or the year is blank.
  for (const Case& c : {Case{false, "", 53}, Case{true, "  2188", 62}, Case{true, "132188", 62},
                        Case{true, "1221  ", 62}}) {
    HeadlessSuite fresh;
    fresh.programs = suite.programs;
    handedLog().clear();
    writeDecodeSetUp(fresh, {{"001", "POSDEC01"}}, c.pollDate);
    // The set-up writes the poll date file in each case, so it has to be removed afterwards.
    if (!c.fileThere) fresh.disk.remove("DATA\\KPDPDATE");
    const std::string devices = readHostFile(fresh.path("DATA/KPDPCT"));
    fresh.keys("{Enter}");
    auto run = fresh.run("KP0DQUE");

    EXPECT_EQ(handedNames(), (std::vector<std::string>{"KP0000"})) << c.pollDate;
    std::string errorLog = readHostFile(fresh.path("KPDELOG"));
    // The 25 characters are exactly the program, the word ERROR and the two-digit code at the
    // start of the log, which makes this the first error logged.
    EXPECT_EQ(errorLog.substr(0, 25), "PROG KP0DQUE   ERROR   " + std::to_string(c.error))
        << c.pollDate;
    // Unchanged bytes mean that no decode flag was cleared, so the same devices are still due once
    // the date is right.
    EXPECT_EQ(readHostFile(fresh.path("DATA/KPDPCT")), devices);
    // Looking for the missing file must not leave an empty one behind.
    EXPECT_FALSE(hostFileExists(fresh.path("DATA/KPDPDATE")) && !c.fileThere);
    if (c.fileThere) {
      EXPECT_NE(readHostFile(fresh.path("KPSRUN.LOG"))
                    .find("No valid poll date (MMDDYY) in DATA\\KPDPDATE..."),
                std::string::npos);
    }
  }
}

TEST_F(DecodeQueueTest, TheEndOfTheNightGoesThroughPollingAndThePrintQueueOrStartsAfresh) {
  struct Case {
    char pollingFlag;
    bool printQueue;
    bool mainMenu;
    std::vector<std::string> handed;
    int status;
  };
  // With polling flagged and installed, KP0PCPC comes before the print queue. Without a print
  // queue the main menu takes over, and when that is absent too, nothing is started and the status
  // is 1.
  for (const Case& c :
       {Case{' ', true, true, {"KP0PQUE"}, 0}, Case{'Y', true, true, {"KP0PCPC", "KP0PQUE"}, 0},
        Case{'Y', false, true, {"KP0000"}, 0}, Case{' ', false, false, {}, 1}}) {
    HeadlessSuite fresh;
    fresh.programs = suite.programs;
    // Erases every entry of that name, so the program counts as not installed.
    auto drop = [&fresh](std::string_view name) {
      std::erase_if(fresh.programs, [name](const ProgramEntry& e) { return e.name == name; });
    };
    if (!c.printQueue) drop("KP0PQUE");
    if (!c.mainMenu) drop("KP0000");
    if (c.pollingFlag == 'Y') drop("KP0PCPC");  // polling named but not installed: passed over
    if (c.pollingFlag == 'Y' && c.printQueue) fresh.programs.push_back(recorder<"KP0PCPC">());
    handedLog().clear();
    writeDecodeSetUp(fresh, {});
    Record system(std::string(256, ' '));
    // Byte 132 of the system record is the polling flag.
    system.setText(132, 1, std::string(1, c.pollingFlag));
    RecordFile(fresh.disk, "DATA\\KPD010", 256).write(1, system);
    writeHostFile(fresh.path("DATA/prntlist"), "REPORT1\r\n");
    // Phase 5 enters the queue at the end of the night, past loading and decoding.
    fresh.context.Phase = 5;
    auto run = fresh.run("KP0DQUE");

    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(handedNames(), c.handed);
    EXPECT_FALSE(hostFileExists(fresh.path("DATA/prntlist")));
    if (c.pollingFlag == 'Y' && c.printQueue) {
      // KP0PCPC is told to return to KP0PQUE, so the print queue follows without another pass
      // through the decode queue.
      EXPECT_EQ(handedTo("KP0PCPC")[0].ReturnProgram, "KP0PQUE");
      EXPECT_EQ(handedTo("KP0PCPC")[0].Phase, 0);
    }
    if (!c.printQueue && c.mainMenu) {
      // The main menu receives a context equal to a new one: the data path, printer codes and
      // phase of the night are gone. The recorder copies the context before it does anything else,
      // so this is what was handed over.
      EXPECT_EQ(handedTo("KP0000")[0], SharedContext{});
    }
    if (!c.mainMenu) {
      EXPECT_TRUE(run.shows("***M A J O R  E R R O R --Program KP0000 does not exist..."));
    }
  }
}

TEST_F(DecodeQueueTest, AMissingSystemFileOrPrintListDoesNotStopTheEndOfTheNight) {
  writeDecodeSetUp(suite, {});
  // The set-up creates neither DATA\KPD010 nor the print list. The queue has to treat the first as
  // no polling and the second as nothing to delete.
  suite.context.Phase = 5;
  auto run = suite.run("KP0DQUE");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(handedNames(), (std::vector<std::string>{"KP0PQUE"}));
  EXPECT_FALSE(hostFileExists(suite.path("DATA/KPD010")));
}

TEST_F(DecodeQueueTest, ACodeListWithoutItsEndMarkEndsWhenItRunsOut) {
  writeDecodeSetUp(suite, {{"001", "POSDEC01", "", "1", "N"}});
  // Phase 99 enters in the middle of a code check and skips loading, so the test fills in the
  // table row that loading would have built.
  suite.context.Phase = 99;
  suite.context.DeviceIndex = 1;
  suite.context.DeviceCount = 1;
  // Store 001 counts as already reported, so the one KP0RQUE expected below is the system summary.
  suite.context.QueueStore = 1;
  suite.context.PollDate = "1221";
  suite.context.PollYear = "88";
  // There is no closing @. Once A is taken the list is empty, and that has to end the check just
  // as the mark would.
  suite.context.DeviceTable[1][3] = "A";
  suite.context.DeviceTable[1][5] = "N";
  suite.context.DeviceTable[1][7] = "001";
  auto run = suite.run("KP0DQUE");

  ASSERT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(handedNames(), (std::vector<std::string>{"KP0SFCA", "KP0RQUE", "KP0PQUE"}));
}

TEST_F(DecodeQueueTest, ADeviceIndexBelowTheTableStartsFromTheFirstDevice) {
  // A context changed by hand: an index far below the table must not keep the queue
  // stepping through rows that are not there.
  writeDecodeSetUp(suite, {{"001", "POSDEC01"}});
  // Adding 1 to -1e30 as a float gives -1e30 again, and minus infinity does not move either, so
  // counting up from such an index would never reach row 1.
  for (float index : {-1e30f, -std::numeric_limits<float>::infinity()}) {
    handedLog().clear();
    suite.context.Phase = 2;
    suite.context.DeviceIndex = index;
    // Reset on each pass, because the pass before left store 001 marked as reported and its
    // reports would then be missing from the list.
    suite.context.QueueStore = 0;
    suite.context.PollDate = "1221";
    suite.context.PollYear = "88";
    suite.context.DeviceCount = 1;
    suite.context.DeviceTable[1][3] = "@";
    // Phase 2 works from the table and does not reload KPDPCT, so this Y makes the device due on
    // the second pass too, although the first has already cleared the flag on disk.
    suite.context.DeviceTable[1][5] = "Y";
    suite.context.DeviceTable[1][7] = "001";
    suite.context.DeviceTable[1][9] = "POSDEC01";
    auto run = suite.run("KP0DQUE");
    ASSERT_EQ(run.status, 0) << run.failure;
    EXPECT_EQ(handedNames(),
              (std::vector<std::string>{"KP0CLOSE", "POSDEC01", "KP0RQUE", "KP0RQUE", "KP0PQUE"}))
        << index;
    EXPECT_EQ(handedTo("KP0CLOSE").at(0).DeviceIndex, 1) << index;
  }
}

}  // namespace
}  // namespace kps::test
