/*
 * Runs the job KP0FIN4 from its start to its hand-back and checks what it leaves behind: stored
 * totals, raw file bytes, log lines and the programs started. A test builds a TransferJob, puts
 * the input files on its disk, sets the context, clock and scripted keys, and then calls run() and
 * reads the results back. The job sums POS totals into fields of one day record as the instruction
 * records direct, scales them by a percentage from the definitions, and puts the over/short in
 * field 85. A run that succeeds goes on to the return program, while a refused or failed one goes
 * to KP0000.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <string>
#include <vector>

#include "calendar/dates.h"
#include "calendar/financial_file.h"
#include "calendar_fixture.h"
#include "demo/demo_store.h"
#include "financial/definition_files.h"
#include "frame/runtime.h"
#include "frame/text_file.h"
#include "support/headless_suite.h"

namespace kps {
namespace {

using test::kCurrentRecord;
using test::kFileDays;
using test::writeCalendar;

// Rounds to float precision, as a total held in 4 bytes does. Without it an exact comparison
// fails: 0.12 as a double is not equal to 0.12 read back from a float.
float single(double value) {
  return static_cast<float>(value);
}

// One suite with its disk, plus the store number that ends each file name. The helpers write
// records through the same record classes the tests read with, so a test states fields and values
// instead of bytes.
class TransferJob {
 public:
  explicit TransferJob(const std::string& store = "001") : store_(store) {
    suite.programs.push_back({"DONE", "test", ProgramKind::kSuite, &test::endsTheSuite});
    // Programs the job may hand over to are replaced by one that ends the suite, so a run stops
    // there and its name is still the last one in the started list.
    for (ProgramEntry& entry : suite.programs)
      if (sameProgramName(entry.name, "KP0000") || sameProgramName(entry.name, "KP0DQUE"))
        entry.main = &test::endsTheSuite;
    // Reaching DONE marks an orderly return; the error and refusal tests look for KP0000 in its
    // place.
    suite.context.ReturnProgram = "DONE";
    // With this clock and the fixture's calendar, the posting lands in record kCurrentRecord.
    suite.clock.set("12-11-1988", "23:30:00");
  }

  Disk& disk() { return suite.hostDisk; }
  std::string name(const std::string& stem) const { return stem + "." + store_; }
  void writeCalendarFile() { writeCalendar(disk(), name("KPDFIN")); }

  // Definitions as created, with the changes a case names.
  void writeDefinitions(const std::function<void(int, FieldDefinition&)>& change = {}) {
    // Writes records 1 to 85, record n describing field n. The callback sees each definition
    // before it is written, and an empty callback leaves them as created.
    RecordFile file(disk(), name("KPDDFINA"), FieldDefinition::kLength);
    for (int n = 1; n <= 85; ++n) {
      FieldDefinition definition = FieldDefinition::created(n);
      if (change) change(n, definition);
      file.write(static_cast<uint64_t>(n), definition.record());
    }
  }
  // Appends one record, so instructions stand in the file in the order of the calls. The total is
  // a record number in KPDPOS counted from 1: the first addPosTotal call makes total 1. Values out
  // of range are written as given, which the cases with totals 0, -1 and 99 depend on.
  void addInstruction(int field, const std::string& sign, int total, const std::string& type) {
    RecordFile file(disk(), name("KPDDFINB"), FieldInstruction::kLength);
    FieldInstruction instruction = FieldInstruction::created();
    instruction.setTargetField(static_cast<int16_t>(field));
    instruction.setSign(sign);
    instruction.setSourceTotal(static_cast<int16_t>(total));
    instruction.setValueType(type);
    file.write(file.recordCount() + 1, instruction.record());
  }
  // Appends too, so the order of calls fixes the number by which instructions refer to a total.
  void addPosTotal(const std::string& totalName, double count, double amount) {
    RecordFile file(disk(), name("KPDPOS"), PosTotal::kLength);
    PosTotal total = PosTotal::placeholder();
    total.setTotalName(totalName);
    total.setTotalCount(count);
    total.setTotalAmount(amount);
    file.write(file.recordCount() + 1, total.record());
  }
  // Reads the record, changes one total and writes it back, which keeps the rest of the day. The
  // calendar file has to be there first.
  void setStored(int field, double value, int record = kCurrentRecord) {
    FinancialFile file(disk(), name("KPDFIN"));
    DayRecord day = file.read(static_cast<uint64_t>(record));
    day.setTotal(field, value);
    file.write(static_cast<uint64_t>(record), day);
  }
  // A total held as a float comes back widened to double, so expected values with cents need
  // single() for such a field.
  double stored(int field, int record = kCurrentRecord) {
    FinancialFile file(disk(), name("KPDFIN"));
    return file.read(static_cast<uint64_t>(record)).total(field);
  }
  FieldDefinition definition(int field) {
    RecordFile file(disk(), name("KPDDFINA"), FieldDefinition::kLength);
    return readFieldDefinition(file, static_cast<uint64_t>(field));
  }
  // Takes the whole file as it lies on the host, including a torn tail that reading by records
  // would not show.
  std::string hostBytes(const std::string& stem) {
    return test::readHostFile(suite.path(name(stem)));
  }
  // The job's lines as the run log kept them.
  std::vector<std::string> loggedLines() {
    std::vector<std::string> lines;
    // The first 30 characters of each log line are cut off, leaving the text to compare. A line
    // shorter than that would make substr throw.
    for (const std::string& entry : readTextLines(suite.hostDisk, "KPSRUN.LOG"))
      lines.push_back(entry.substr(30));
    return lines;
  }

  test::SuiteRun run() { return suite.run("KP0FIN4"); }

  test::HeadlessSuite suite;

 private:
  std::string store_;
};

// Changes to one field's definition. The percentage is given as a double but compared after
// rounding to float.
struct Definition {
  int field;
  std::string reconcile;
  std::string side;
  double percent;
};
struct Instruction {
  int field;
  std::string sign;
  int total;
  std::string type;
};
struct Total {
  std::string name;
  double count;
  double amount;
};
struct Value {
  int field;
  double value;
};
// One row of the table: what is on disk before the run, whether posting is full, and what the
// listed fields hold afterwards. Fields left out of the expected list are not checked.
struct PostingCase {
  std::string what;
  bool fullPosting;
  std::vector<Definition> definitions;
  std::vector<Instruction> instructions;
  std::vector<Total> totals;
  std::vector<Value> stored;
  std::vector<Value> expected;  // after the run; field 85 is the over/short
};

TEST(TransferJobPosting, PostsAsTheInstructionsSay) {
  // Worked numbers from the table. Half of 0.25 is 0.125 and posts 0.12, half of -0.25 posts
  // -0.13, and half of 0.2502 is 0.1251 and posts 0.13. The over/short of 120 is 100 + 50 - 30,
  // the unreconciled 100 in field 12 staying out. With 0.0011 percent, 80 gives 0.00088 and posts
  // 0. An instruction aimed at field 85 has no effect: the stored 999 gives way to the 40
  // reconciled from field 1.
  const std::vector<PostingCase> cases = {
      {"outside full posting a raw-only field keeps its value; an internal source posts all",
       false,
       {},
       {{11, "+", 1, "A"}, {12, "+", 1, "A"}, {12, "+", 2, "A"}},
       {{"NET SALES", 0, 5.25}, {"[LABOR     ]", 0, 2.5}},
       {{11, 7}, {12, 9}},
       {{11, 7}, {12, 7.75}, {85, 0}}},
      {"full posting writes a zero sum",
       true,
       {},
       {{1, "+", 2, "A"}},
       {{"SALES", 0, 4}, {"NOTHING", 0, 0}},
       {{1, 3}},
       {{1, 0}}},
      {"a field without instructions or valid sources still counts in the over/short",
       true,
       {{2, "Y", " ", 100}, {14, "Y", "C", 100}},
       {{14, "+", 9, "A"}, {14, "+", 0, "A"}, {14, "-", -1, "A"}},
       {{"ONLY ONE", 0, 1}},
       {{2, 10}, {14, 2.5}},
       {{2, 10}, {14, 2.5}, {85, 12.5}}},
      {"plus and minus on the same total cancel",
       true,
       {},
       {{11, "+", 1, "A"}, {11, "-", 1, "A"}},
       {{"SALES", 0, 123.45}},
       {{11, 5}},
       {{11, 0}}},
      {"half cents go to the lower cent",
       true,
       {{1, "N", " ", 50},
        {2, "N", " ", 50},
        {3, "N", " ", 50},
        {11, "N", " ", 50},
        {12, "N", " ", 50},
        {13, "N", " ", 50}},
       {{1, "+", 1, "A"},
        {2, "+", 2, "A"},
        {3, "+", 3, "A"},
        {11, "+", 1, "A"},
        {12, "+", 2, "A"},
        {13, "+", 3, "A"}},
       {{"QUARTER", 0, 0.25}, {"MINUS QUARTER", 0, -0.25}, {"OVER QUARTER", 0, 0.2502}},
       {},
       {{1, 0.12},
        {2, -0.13},
        {3, 0.13},
        {11, single(0.12)},
        {12, single(-0.13)},
        {13, single(0.13)}}},
      {"field 85 is always the over/short",
       true,
       {{1, "Y", "C", 100}, {85, "Y", "C", 100}},
       {{85, "+", 1, "A"}, {1, "+", 1, "A"}},
       {{"DEPOSIT", 0, 40}},
       {{85, 999}},
       {{1, 40}, {85, 40}}},
      {"credit and blank sides add, debit subtracts, unreconciled fields stay out",
       true,
       {{1, "Y", "C", 100}, {2, "Y", " ", 100}, {11, "Y", "D", 100}, {12, "N", "C", 100}},
       {{1, "+", 1, "A"}, {2, "+", 2, "A"}, {11, "+", 3, "A"}, {12, "+", 1, "A"}},
       {{"SALES", 0, 100}, {"TAX", 0, 50}, {"PAID OUT", 0, 30}},
       {},
       {{1, 100}, {2, 50}, {11, 30}, {12, 100}, {85, 120}}},
      {"type C takes the count, any other type the amount",
       true,
       {},
       {{5, "+", 1, "C"}, {6, "+", 1, "A"}, {7, "+", 1, "X"}},
       {{"CUSTOMERS", 17, 250.5}},
       {},
       {{5, 17}, {6, 250.5}, {7, 250.5}}},
      {"a percentage not above 0.001 is 100 and is repaired",
       true,
       {{1, "N", " ", 0}, {2, "N", " ", 0.001}, {3, "N", " ", 0.0011}},
       {{1, "+", 1, "A"}, {2, "+", 1, "A"}, {3, "+", 1, "A"}},
       {{"SALES", 0, 80}},
       {},
       {{1, 80}, {2, 80}, {3, 0}}},
  };

  // Each case needs a new job, because the helpers append records and leftovers would shift the
  // total numbers.
  for (const PostingCase& c : cases) {
    SCOPED_TRACE(c.what);
    TransferJob job;
    // Has to precede setStored, which reads an existing day record before changing it.
    job.writeCalendarFile();
    job.writeDefinitions([&](int n, FieldDefinition& definition) {
      for (const Definition& d : c.definitions) {
        // Fields the case does not name keep their definition as created.
        if (d.field != n) continue;
        definition.setReconcileFlag(d.reconcile);
        definition.setBalanceSide(d.side);
        definition.setTransferPercent(d.percent);
      }
    });
    for (const Instruction& i : c.instructions)
      job.addInstruction(i.field, i.sign, i.total, i.type);
    for (const Total& t : c.totals) job.addPosTotal(t.name, t.count, t.amount);
    for (const Value& v : c.stored) job.setStored(v.field, v.value);
    // Phase 99 asks for full posting. With 0, field 11 in the first case keeps its 7, while field
    // 12, which also draws on a bracketed total, posts 5.25 + 2.5 = 7.75.
    job.suite.context.Phase = c.fullPosting ? 99 : 0;

    auto run = job.run();
    EXPECT_EQ(run.started, (std::vector<std::string>{"KP0FIN4", "DONE"}));
    for (const Value& v : c.expected) EXPECT_EQ(job.stored(v.field), v.value) << v.field;
    for (const Definition& d : c.definitions) {
      // The limit is compared in float on purpose. As a float 0.001 is slightly above the double
      // 0.001, so a comparison in double would keep it instead of expecting the repair to 100.
      // Reading the definition back from disk shows that the repair was saved and that valid
      // percentages were left alone.
      double expected = single(d.percent) > 0.001f ? single(d.percent) : 100;
      EXPECT_EQ(job.definition(d.field).transferPercent(), expected) << d.field;
    }
  }
}

// Repaired percentages are written together before the end line; when that write fails,
// the job ends in the error trap with the disk's error, never with its end line.
TEST(TransferJobPosting, RepairsAreWrittenInOneCallAndAFailureThereIsTheJobsError) {
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the write fails" : "the write succeeds");
    TransferJob job;
    job.writeCalendarFile();
    // A percentage of 0 in every definition makes each field the job handles need a repair, so
    // separate writes would show up in the count.
    job.writeDefinitions(
        [](int, FieldDefinition& definition) { definition.setTransferPercent(0); });
    job.addInstruction(1, "+", 1, "A");
    job.addPosTotal("SALES", 0, 80);
    job.suite.context.Phase = 99;
    // Forgets earlier disk calls, so that the write sizes counted below come from the run alone.
    job.suite.disk.clearLog();
    if (fails) {
      // Installed after the setup and limited to the definition file; writes to other files go
      // through as usual.
      job.suite.disk.beforeWrite = [](const std::string& name, uint64_t, size_t) {
        if (name.find("KPDDFINA") != std::string::npos)
          throw Error(err::kDiskFull, "disk full (test)");
      };
      // The error path waits for a key. Keys are scripted before the run, since nothing can answer
      // during it.
      job.suite.keys("{Enter}");
    }
    auto run = job.run();
    std::vector<std::string> lines = job.loggedLines();
    if (!fails) {
      // One entry means one write call, however many definitions it covers.
      EXPECT_EQ(job.suite.disk.writeSizes(job.name("KPDDFINA")).size(), 1u);
      EXPECT_EQ(job.definition(84).transferPercent(), 100);
      // Stops the test before the indexing below could reach outside a short list.
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(lines[lines.size() - 2], "***END OF JOB KP0FIN4");
      EXPECT_EQ(lines.back(), "*** job ended normally");
      continue;
    }
    EXPECT_EQ(run.started, (std::vector<std::string>{"KP0FIN4", "KP0000"}));
    ASSERT_GE(lines.size(), 2u);
    // rfind with position 0 tests for a prefix, so the rest of the error line is left open.
    EXPECT_EQ(lines[lines.size() - 2].rfind("PROG. KP0FIN4 ERROR # 61", 0), 0u)
        << lines[lines.size() - 2];
    EXPECT_EQ(lines.back(), "*** job ended with error 61");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "***END OF JOB KP0FIN4"), 0);
  }
}

// Phase stays untouched here. Field 11 has a single plain source, which outside full posting would
// leave it unchanged, so the posted 12.34 shows that the function code was enough.
TEST(TransferJobPosting, FunctionCodeOneIsFullPostingToo) {
  TransferJob job;
  job.writeCalendarFile();
  job.addInstruction(11, "+", 1, "A");
  job.addPosTotal("SALES", 0, 12.34);
  job.suite.context.FunctionCode = 1;
  job.run();
  EXPECT_EQ(job.stored(11), single(12.34));
}

TEST(TransferJobPosting, ChangesOnlyThePostedFieldsAndTheOverShortOfTheDay) {
  TransferJob job;
  job.writeCalendarFile();
  {
    // Every byte of every record something other than what the job writes.
    FinancialFile file(job.disk(), job.name("KPDFIN"));
    for (uint64_t k = 1; k <= kFileDays; ++k) {
      DayRecord day = file.read(k);
      // Values differ by day and field, for example 2011.5 for day 2, field 11, so a write to the
      // wrong place changes bytes.
      for (int field = 1; field <= 85; ++field)
        day.setTotal(field, static_cast<double>(k) * 1000 + field + 0.5);
      // These texts go in through the raw record instead of a total's setter, so that the
      // comparison covers those stretches as well.
      Record raw = day.record();
      raw.setText(380, 13, "RESERVED-8689");
      raw.setText(423, 7, "filler!");
      file.write(k, DayRecord(raw));
    }
  }
  // Field 40 alone is reconciled, which makes the over/short equal to its -2000 while fields 1 and
  // 11 stay out of it.
  job.writeDefinitions([](int n, FieldDefinition& d) { d.setReconcileFlag(n == 40 ? "Y" : "N"); });
  job.addInstruction(1, "+", 1, "A");
  job.addInstruction(11, "+", 1, "C");
  job.addInstruction(40, "-", 1, "A");
  job.addPosTotal("SALES", 3, 2000);
  // Taken after the last setup write; from here on a difference in the file comes from the run.
  const std::string before = job.hostBytes("KPDFIN");
  job.suite.context.Phase = 99;
  job.run();
  const std::string after = job.hostBytes("KPDFIN");

  ASSERT_EQ(after.size(), before.size());
  // Records count from 1 and bytes from 0: record 10 would start after nine record lengths.
  const size_t day = (kCurrentRecord - 1) * kDayRecordLength;
  // True for bytes belonging to the three posted fields or the over/short, 8 bytes wide for a
  // double total and 4 for the others.
  auto written = [&](size_t offset) {
    for (int field : {1, 11, 40, 85}) {
      size_t start = day + totalOffset(field);
      if (offset >= start && offset < start + (isDoubleTotal(field) ? 8 : 4)) return true;
    }
    return false;
  };
  for (size_t i = 0; i < before.size(); ++i) {
    if (!written(i)) {
      ASSERT_EQ(before[i], after[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(job.stored(1), 2000);
  // Type C takes the count, 3, not the amount of 2000.
  EXPECT_EQ(job.stored(11), 3);
  EXPECT_EQ(job.stored(40), -2000);
  EXPECT_EQ(job.stored(85), -2000);
}

TEST(TransferJobPosting, LogsEachStepAndEachFieldThenHandsBack) {
  TransferJob job;
  job.writeCalendarFile();
  job.addInstruction(1, "+", 1, "A");
  job.addPosTotal("SALES", 0, 10);
  job.suite.context.Phase = 99;
  auto run = job.run();
  std::vector<std::string> lines = job.loggedLines();
  // One line per step and per field, repeats counted, and the dispatcher's line that
  // closes the job.
  ASSERT_EQ(lines.size(), 46u);
  EXPECT_EQ(lines.back(), "*** job ended normally");
  EXPECT_EQ(lines[0], "***BEGIN JOB KP0FIN4***");
  EXPECT_EQ(lines[1], "Opening field definition file...");
  EXPECT_EQ(lines[2], "Opening field instructions file...");
  EXPECT_EQ(lines[3], "Opening POS totals file...");
  EXPECT_EQ(lines[4], "Opening Financial totals file...");
  EXPECT_EQ(lines[5], "Building instruction file lookup table...");
  EXPECT_EQ(lines[6], "Transferring POS totals to financial totals file...");
  // Field 1 has an instruction and is logged as transferred; the next field has none and shows its
  // bare name.
  EXPECT_EQ(lines[7], "NET SALES           transferred");
  EXPECT_EQ(lines[8], "DEPOSIT");
  // The first "undefined" line plus 47 repeats stands for 48 fields.
  EXPECT_EQ(lines[43], "... repeated 47 times");
  EXPECT_EQ(lines[42], "undefined");
  EXPECT_EQ(lines[44], "***END OF JOB KP0FIN4");
  EXPECT_EQ(run.row(24), "***END OF JOB KP0FIN4");
  EXPECT_EQ(run.context.StoreNumber, "001");  // not a queue run
  EXPECT_TRUE(job.suite.speaker.log().empty());
}

TEST(TransferJobPosting, MissingDefinitionFilesAreCreatedSilently) {
  TransferJob job;
  job.writeCalendarFile();
  auto run = job.run();
  EXPECT_EQ(run.started.back(), "DONE");
  // 85 records of 42 bytes, 3570 in all; the instruction file has as many records of 16 bytes.
  EXPECT_EQ(job.hostBytes("KPDDFINA").size(), 85u * 42);
  EXPECT_EQ(job.hostBytes("KPDDFINB").size(), 85u * 16);
  EXPECT_EQ(job.hostBytes("KPDPOS").size(), 32u);
  EXPECT_FALSE(run.shows("Initializing"));
  EXPECT_EQ(job.stored(85), 0);
}

// The context names store 001 but the files belong to 002, so a correct posting shows that the
// device table decided the store.
TEST(TransferJobPosting, AQueueRunPostsTheDevicesStoreAndClearsTheStore) {
  TransferJob job("002");
  job.writeCalendarFile();
  job.addInstruction(11, "+", 1, "A");
  job.addPosTotal("SALES", 0, 77.7);
  SharedContext& context = job.suite.context;
  context.StoreNumber = "001";
  // Lower case on purpose: program names match regardless of case, and the started list keeps the
  // spelling given here.
  context.ReturnProgram = "kp0dque";
  context.DeviceIndex = 2;
  // Row 2 matches DeviceIndex; column 7 holds the store number the job takes over.
  context.DeviceTable[2][7] = "002";
  context.Phase = 99;
  auto run = job.run();
  EXPECT_EQ(run.started, (std::vector<std::string>{"KP0FIN4", "kp0dque"}));
  EXPECT_EQ(run.context.StoreNumber, "");
  EXPECT_EQ(job.stored(11), single(77.7));
  // A missing definition file would have been created, so its absence shows that store 001 was
  // never opened.
  EXPECT_FALSE(test::hostFileExists(job.suite.path("KPDDFINA.001")));
}

TEST(TransferJobPosting, AQueueRunWithoutItsDeviceTakesTheErrorTrap) {
  TransferJob job;
  job.writeCalendarFile();
  job.suite.context.ReturnProgram = "kp0dque";
  // Index 0 selects no device, so the job has no store to post for and ends in the trap before it
  // creates a file.
  job.suite.context.DeviceIndex = 0;
  job.suite.keys("{Enter}");
  auto run = job.run();
  EXPECT_EQ(run.started.back(), "KP0000");
  EXPECT_NE(test::readHostFile(job.suite.path("KPDELOG")).find("KP0FIN4"), std::string::npos);
  EXPECT_FALSE(test::hostFileExists(job.suite.path("KPDDFINA.001")));
}

TEST(TransferJobPosting, AStoreWithoutCalendarIsRefusedBeforeAnythingIsWritten) {
  TransferJob job;
  // The calendar is left out; the key answers the refusal message.
  job.suite.keys("x");
  auto run = job.run();
  EXPECT_EQ(run.started, (std::vector<std::string>{"KP0FIN4", "KP0000"}));
  EXPECT_TRUE(run.shows("***BEGIN JOB KP0FIN4***"));
  EXPECT_TRUE(run.shows("Financial Periods Table not correct for store 001."));
  EXPECT_EQ(job.suite.speaker.log().size(), 3u);
  // A normal run creates missing definition files, so their absence places the refusal before that
  // step.
  EXPECT_FALSE(test::hostFileExists(job.suite.path("KPDDFINA.001")));
  EXPECT_FALSE(test::hostFileExists(job.suite.path("KPDFIN.001")));
}

TEST(TransferJobPosting, AFinancialFileCutShortIsRefusedRatherThanPostedToItsLastDay) {
  TransferJob job;
  job.writeCalendarFile();
  job.addInstruction(11, "+", 1, "A");
  job.addPosTotal("SALES", 0, 10);
  job.suite.context.Phase = 99;
  // Cut after day 8: the current date (day 10) and the year's end are gone.
  const std::string cut = job.hostBytes("KPDFIN").substr(0, 8 * kDayRecordLength);
  test::writeHostFile(job.suite.path("KPDFIN.001"), cut);
  job.suite.keys("x");
  auto run = job.run();
  EXPECT_EQ(run.started, (std::vector<std::string>{"KP0FIN4", "KP0000"}));
  EXPECT_TRUE(run.shows("Financial Periods Table not correct for store 001."));
  // The shortened file must stay byte for byte as it was, neither extended nor posted to.
  EXPECT_EQ(job.hostBytes("KPDFIN"), cut);
}

TEST(TransferJobPosting, ShortAndCorruptFilesAreReadAsFarAsTheirWholeRecords) {
  TransferJob job;
  job.writeCalendarFile();
  job.addInstruction(11, "+", 1, "A");
  job.addInstruction(11, "+", 3, "A");   // the torn third record of KPDPOS: not a total
  job.addInstruction(11, "+", 99, "A");  // past the end
  job.addInstruction(12, "+", 2, "A");
  job.addPosTotal("SALES", 0, 10);
  job.addPosTotal("TAX", 0, 0.7);
  // Twenty stray bytes after two whole records make an incomplete third one.
  std::string pos = job.hostBytes("KPDPOS") + std::string(20, '\x7f');
  test::writeHostFile(job.suite.path("KPDPOS.001"), pos);
  // A torn instruction record that would point field 13 at total 1.
  std::string instructions = job.hostBytes("KPDDFINB") + std::string("\x0d\x00+\x01", 4);
  test::writeHostFile(job.suite.path("KPDDFINB.001"), instructions);
  // More definition records than there are financial fields.
  {
    RecordFile definitions = openFieldDefinitions(job.disk(), "KPDDFINA.001");
    for (uint64_t n = 86; n <= 100; ++n) definitions.write(n, FieldDefinition::created(1).record());
  }
  job.suite.context.Phase = 99;
  const std::string calendarBefore = job.hostBytes("KPDFIN");
  auto run = job.run();

  EXPECT_EQ(run.started.back(), "DONE");
  // Just the first instruction counts: 10, with nothing added for total 3 or 99.
  EXPECT_EQ(job.stored(11), 10);
  EXPECT_EQ(job.stored(12), single(0.7));
  EXPECT_EQ(job.stored(13), 0);
  // The torn tails survive, so the job neither trims nor completes the files it reads.
  EXPECT_EQ(job.hostBytes("KPDPOS"), pos);
  EXPECT_EQ(job.hostBytes("KPDDFINB"), instructions);
  // The calendar fields and everything past field 85 are as they were.
  const std::string calendarAfter = job.hostBytes("KPDFIN");
  const size_t day = (kCurrentRecord - 1) * kDayRecordLength;
  EXPECT_EQ(calendarAfter.substr(day + 380, 50), calendarBefore.substr(day + 380, 50));
  EXPECT_EQ(job.loggedLines().size(), 46u);  // the 48 "undefined" fields are counted

  // A definition file of a single record posts no field, but still the over/short.
  TransferJob small;
  small.writeCalendarFile();
  small.addInstruction(1, "+", 1, "A");
  small.addPosTotal("SALES", 0, 10);
  // A nonzero start value proves that the over/short is written as 0 and not merely left alone.
  small.setStored(85, 55);
  // One whole definition and four loose bytes, which must not count as a second record.
  test::writeHostFile(small.suite.path("KPDDFINA.001"),
                      FieldDefinition::created(1).record().bytes() + "torn");
  small.suite.context.Phase = 99;
  small.run();
  EXPECT_EQ(small.stored(1), 0);
  EXPECT_EQ(small.stored(85), 0);
}

TEST(TransferJobPosting, ACalendarPointingOutsideTheFileIsRefusedByTheTrap) {
  TransferJob job;
  job.writeCalendarFile();
  {
    // The current day's record claims a date far beyond the file.
    FinancialFile file(job.disk(), "KPDFIN.001");
    DayRecord day = file.read(kCurrentRecord);
    day.setStoredDate("19901210");
    file.write(kCurrentRecord, day);
  }
  // Taken after the false date was planted, so the comparison shows what the run changed and not
  // the setup.
  const std::string before = job.hostBytes("KPDFIN");
  // Moves the clock to the day after the planted date, so the job looks for a day the file does
  // not hold.
  job.suite.clock.set("12-11-1990", "23:30:00");
  job.suite.keys("{Enter}");
  auto run = job.run();
  EXPECT_EQ(run.started.back(), "KP0000");
  EXPECT_EQ(job.hostBytes("KPDFIN"), before);
}

TEST(TransferJobPosting, TheDemoStorePostsABelievableDay) {
  TransferJob job;
  writeDemoStore(job.disk(), DemoStoreSettings{});
  job.suite.context.DataPath = "DATA\\";
  job.suite.context.FunctionCode = 1;
  job.suite.clock.set("12-22-2026", "06:00:00");
  // Record 1 is January 1, so the difference needs one added: December 21, 2026 is record 355. The
  // clock stands at six in the morning of the 22nd and the posting goes to the day before.
  const auto yesterday = static_cast<uint64_t>(daySerial(2026, 12, 21) - daySerial(2026, 1, 1) + 1);
  // Saved before the run for the comparison at the end, which guards against posting one record
  // too early.
  const std::string dayBefore =
      FinancialFile(job.disk(), "DATA\\KPDFIN.001").read(yesterday - 1).bytes();
  auto run = job.run();
  ASSERT_EQ(run.started.back(), "DONE");

  FinancialFile file(job.disk(), "DATA\\KPDFIN.001");
  DayRecord day = file.read(yesterday);
  EXPECT_EQ(day.total(1), 5834.00);  // net sales
  EXPECT_EQ(day.total(2), 6138.29);  // deposit
  EXPECT_EQ(day.total(5), 412);      // transactions
  EXPECT_EQ(day.total(11), single(350.04));
  // Compared within a tenth of a cent, as sums and differences of binary fractions need not come
  // out exact.
  EXPECT_NEAR(day.total(85), 2.25, 0.001);                 // the drawer came up short
  EXPECT_EQ(file.read(yesterday - 1).bytes(), dayBefore);  // only the posting date changes
}

}  // namespace
}  // namespace kps
