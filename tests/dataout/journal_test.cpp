// The sales journal: the entry a day makes from its totals and the definitions, the CSV
// and IIF an accounting program imports, the demo store's days, a day refused for its
// difference, and the journal the night writes as an after-step.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "calendar/financial_file.h"
#include "dataout/dataout_support.h"
#include "dataout/sales_journal.h"
#include "financial/definition_files.h"
#include "frame/record_layout.h"
#include "frame/setup_files.h"
#include "platform/disk.h"
#include "platform/host_disk.h"

namespace kps {
namespace {

using dataout::JournalDay;
using dataout::JournalDefinitions;
using dataout::JournalEntry;
using test::contains;
using test::kKps;
using test::readCsv;
using test::runIn;

// Definitions by field number: descriptor, account and the side a positive total goes on, 'C' for
// credit and 'D' for debit. Fields 3 and 4 each lack one of the things a journal line needs, so
// they can only be left out.
JournalDefinitions smallChart() {
  JournalDefinitions chart;
  chart[1] = {"NET SALES", "0000004010", 'C'};
  chart[2] = {"DEPOSIT", "0000001010", 'D'};
  chart[3] = {"GIFT CARDS", "", 'C'};      // no account
  chart[4] = {"TIPS", "0000002400", ' '};  // no side
  chart[11] = {"SALES TAX", "0000002310", 'C'};
  chart[85] = {"CASH OVER/SHORT", "0000006900", 'D'};
  return chart;
}

// Makes the day 2026-12-21 with just the given totals. The field number is itself the index, with
// no shift by one, matching the keys of smallChart.
JournalDay dayOf(std::map<int, double> totals) {
  JournalDay day{2026, 12, 21, {}};
  for (const auto& [field, value] : totals) day.totals[static_cast<size_t>(field)] = value;
  return day;
}

// Traces the sign rule in whole cents. On the short day debits are 104.25 + 1.75 and credits
// 100.00 + 6.00, both 106.00. On the over day the -1.50 moves to the credit side, so credits are
// 100.00 + 6.00 + 1.50 against a deposit of 107.50.
TEST(JournalEntryOfADay, EachFieldWithAnAccountGoesOnItsSideANegativeOnTheOther) {
  struct Case {
    const char* what;
    std::map<int, double> totals;
    std::vector<std::pair<int64_t, int64_t>> lines;  // debit, credit cents by field order
    int64_t difference;
  };
  const Case cases[] = {
      {"short drawer",
       {{1, 100.0}, {2, 104.25}, {11, 6.0}, {85, 1.75}},
       {{0, 10000}, {10425, 0}, {0, 600}, {175, 0}},
       0},
      {"over drawer: a negative over/short is a credit",
       {{1, 100.0}, {2, 107.5}, {11, 6.0}, {85, -1.5}},
       {{0, 10000}, {10750, 0}, {0, 600}, {0, 150}},
       0},
      {"a refund day: negative sales are a debit",
       {{1, -20.0}, {2, -20.0}},
       {{2000, 0}, {0, 2000}},
       0},
      {"a deposit ten cents short of the sales",
       {{1, 100.0}, {2, 99.9}},
       {{0, 10000}, {9990, 0}},
       -10},
      {"fractions of a cent round to the cent",
       {{1, 5834.000000001}, {2, 5834.004}},
       {{0, 583400}, {583400, 0}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const JournalEntry entry = dataout::journalEntry(dayOf(c.totals), smallChart(), "001");
    // Stops the case when the counts differ, since the loop below indexes both lists by the same
    // number.
    ASSERT_EQ(entry.lines.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(entry.lines[i].debitCents, c.lines[i].first) << i;
      EXPECT_EQ(entry.lines[i].creditCents, c.lines[i].second) << i;
    }
    // The difference is debits less credits, so a deposit that falls short is negative: 9990 -
    // 10000 = -10.
    EXPECT_EQ(entry.debitCents() - entry.creditCents(), c.difference);
    EXPECT_EQ(entry.balances(), c.difference == 0);
    EXPECT_EQ(entry.id, "001-20261221");
  }
  const JournalEntry unbalanced =
      dataout::journalEntry(dayOf({{1, 1234.0}, {2, 1233.9}}), smallChart(), "001");
  // The amounts are shown with thousands separators and two decimals, and the difference keeps its
  // sign.
  EXPECT_EQ(unbalanced.imbalanceText(),
            "2026-12-21 does not balance: debits 1,233.90, credits 1,234.00, difference -0.10");
}

TEST(JournalEntryOfADay, FieldsWithoutAnAccountOrASideAreListedNotDropped) {
  const JournalEntry entry = dataout::journalEntry(
      dayOf({{1, 50.0}, {2, 50.0}, {3, 12.5}, {4, 3.0}, {5, 0.001}}), smallChart(), "001");
  ASSERT_EQ(entry.leftOut.size(), 2u);  // field 5 is zero to the cent
  EXPECT_EQ(entry.leftOut[0].field, 3);
  EXPECT_EQ(entry.leftOut[0].why, "no account");
  EXPECT_EQ(entry.leftOut[1].field, 4);
  EXPECT_EQ(entry.leftOut[1].why, "no side");
  // Balance is judged on the lines alone, 50.00 against 50.00. The 12.50 and 3.00 left out do not
  // count in it, which is why they have to be listed.
  EXPECT_TRUE(entry.balances());
}

TEST(JournalTexts, CsvRowsAndIifTransactionsOfTheEntries) {
  const std::vector<JournalEntry> entries = dataout::journalEntries(
      {dayOf({{1, 100.0}, {2, 104.25}, {11, 6.0}, {85, 1.75}})}, smallChart(), "001");
  // Each line fills either the debit or the credit column and leaves the other empty. The amount
  // is without a sign, because the column tells the side.
  EXPECT_EQ(dataout::journalCsv(entries),
            "date,entry,account,description,debit,credit,store\r\n"
            "2026-12-21,001-20261221,0000004010,NET SALES,,100.00,001\r\n"
            "2026-12-21,001-20261221,0000001010,DEPOSIT,104.25,,001\r\n"
            "2026-12-21,001-20261221,0000002310,SALES TAX,,6.00,001\r\n"
            "2026-12-21,001-20261221,0000006900,CASH OVER/SHORT,1.75,,001\r\n");
  // IIF has a single amount column, so the side becomes the sign: debits positive, credits
  // negative. The entry's first line is the TRNS and the others are SPL lines, and together they
  // come to zero: -100.00 + 104.25 - 6.00 + 1.75.
  EXPECT_EQ(dataout::journalIif(entries),
            "!TRNS\tTRNSID\tTRNSTYPE\tDATE\tACCNT\tAMOUNT\tDOCNUM\tMEMO\r\n"
            "!SPL\tSPLID\tTRNSTYPE\tDATE\tACCNT\tAMOUNT\tDOCNUM\tMEMO\r\n"
            "!ENDTRNS\r\n"
            "TRNS\t\tGENERAL JOURNAL\t12/21/2026\t0000004010\t-100.00\t001-20261221\tNET SALES "
            "(store 001)\r\n"
            "SPL\t\tGENERAL JOURNAL\t12/21/2026\t0000001010\t104.25\t001-20261221\tDEPOSIT (store "
            "001)\r\n"
            "SPL\t\tGENERAL JOURNAL\t12/21/2026\t0000002310\t-6.00\t001-20261221\tSALES TAX (store "
            "001)\r\n"
            "SPL\t\tGENERAL JOURNAL\t12/21/2026\t0000006900\t1.75\t001-20261221\tCASH OVER/SHORT "
            "(store 001)\r\n"
            "ENDTRNS\r\n");
}

// An empty cell is the unused side of a line and counts as zero. Rounding matters because 0.29 *
// 100 falls just under 29 in a double and would be cut to 28. Text that is no number makes stod
// throw, which fails the test.
int64_t centsOf(const std::string& text) {
  if (text.empty()) return 0;
  return std::llround(std::stod(text) * 100);
}

// Debits less credits of each entry of a CSV journal, by entry.
std::map<std::string, int64_t> csvDifferences(const std::string& csv) {
  std::map<std::string, int64_t> differences;
  const auto rows = readCsv(csv);
  EXPECT_FALSE(rows.empty());
  for (size_t r = 1; r < rows.size(); ++r) {
    // ASSERT_EQ cannot be used in a function that returns a value, so a row of the wrong width is
    // reported here and then skipped, before its columns are indexed.
    EXPECT_EQ(rows[r].size(), 7u);
    if (rows[r].size() != 7) continue;
    // Column 1 is the entry, 4 the debit and 5 the credit. A new key in the map starts at zero, so
    // the lines of one entry add up wherever they stand in the file.
    differences[rows[r][1]] += centsOf(rows[r][4]) - centsOf(rows[r][5]);
  }
  return differences;
}

// The sum of each IIF transaction (TRNS and its SPL lines up to ENDTRNS), by its DOCNUM.
std::map<std::string, int64_t> iifSums(const std::string& iif) {
  std::map<std::string, int64_t> sums;
  // The DOCNUM of the transaction being read, empty between transactions. A TRNS line sets it and
  // ENDTRNS clears it, which lets the checks below notice nested, stray and unfinished
  // transactions.
  std::string open;
  size_t start = 0;
  while (start < iif.size()) {
    const size_t end = iif.find("\r\n", start);
    const std::string line = iif.substr(start, end - start);
    // A last line without CR LF is still read: its text runs to the end, and start is set there to
    // finish the loop.
    start = end == std::string::npos ? iif.size() : end + 2;
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
      fields.push_back(line.substr(from, tab - from));
    // The rest after the last tab is a field too, so even an empty line has a fields[0] to test.
    fields.push_back(line.substr(from));
    if (fields[0] == "TRNS") {
      EXPECT_TRUE(open.empty()) << "TRNS inside a transaction";
      open = fields[6];
    }
    // The heading lines start with "!" and so match none of these names. Field 5 is the amount and
    // field 6 the DOCNUM, which must be that of the open transaction; an SPL line outside one
    // fails because open is empty then.
    if (fields[0] == "TRNS" || fields[0] == "SPL") {
      EXPECT_EQ(fields[6], open);
      sums[open] += centsOf(fields[5]);
    }
    if (fields[0] == "ENDTRNS") open.clear();
  }
  EXPECT_TRUE(open.empty()) << "a transaction without ENDTRNS";
  return sums;
}

// Each test gets a fresh store with its night already run, since several of them change the
// store's files.
class DemoStoreJournal : public ::testing::Test {
 protected:
  void SetUp() override { test::writeDemoStoreAfterNight(store.path()); }

  // Changes field `field` of record `record` of a file of the store through its layout.
  void changeText(const std::string& name, const Layout& layout, uint64_t record, int field,
                  const std::string& text) {
    // Reads the record before setting the field, because the whole record is written back and the
    // other fields must keep their values. The flush lets the next command, a process of its own,
    // see the change.
    HostDisk disk(store.path(), {});
    DataFile file(disk, name, layout, RecordCounting::kWholeRecords);
    file.read(record);
    file.setText(field, text);
    file.write(record);
    file.flush();
  }

  test::TempDir store;
};

TEST_F(DemoStoreJournal, EveryPostedDayBalancesAndEachIifTransactionSumsToZero) {
  // Without --out the journal goes to standard output, and notes about fields left out go to
  // standard error, so the CSV can be parsed as it comes.
  const test::Ran csv = runIn(store.path(), kKps + " journal");
  ASSERT_EQ(csv.status, 0) << csv.err;
  const auto differences = csvDifferences(csv.out);
  EXPECT_GE(differences.size(), 15u);  // the period's days before the night and the night's
  for (const auto& [entry, difference] : differences) EXPECT_EQ(difference, 0) << entry;
  EXPECT_TRUE(differences.count("001-20261221"));  // the day the night posted
  EXPECT_TRUE(contains(csv.out, "2026-12-21,001-20261221,0000001010,DEPOSIT,6138.29,,001\r\n"));
  EXPECT_TRUE(
      contains(csv.out, "2026-12-21,001-20261221,0000006900,CASH OVER/SHORT,2.25,,001\r\n"));
  // A total without an account is reported, yet the command still ends with status 0, as checked
  // above; the day balances without it.
  EXPECT_TRUE(contains(csv.err,
                       "2026-12-21: field 28 DRIVE THROUGH $ (2410.8) is not in the "
                       "journal: no account"))
      << csv.err;

  const test::Ran iif = runIn(store.path(), kKps + " journal --format iif --out day.iif");
  ASSERT_EQ(iif.status, 0) << iif.err;
  const auto sums = iifSums(test::readHostFile(store.file("day.iif")));
  // Both formats must hold the same number of entries, so a day missing from the IIF cannot pass
  // unnoticed just because the others sum to zero.
  EXPECT_EQ(sums.size(), differences.size());
  for (const auto& [entry, sum] : sums) EXPECT_EQ(sum, 0) << entry;

  // Both ends of the range are included, so these two dates give two entries. The dates are given
  // in two different forms, and both must be understood.
  const test::Ran range = runIn(store.path(), kKps + " journal --from 2026-12-19 --to 12/20/2026");
  ASSERT_EQ(range.status, 0) << range.err;
  const auto twoDays = csvDifferences(range.out);
  EXPECT_EQ(twoDays.size(), 2u);
  EXPECT_TRUE(twoDays.count("001-20261219") && twoDays.count("001-20261220"));
}

TEST_F(DemoStoreJournal, ADataPathOnADriveIsFoundThroughTheDrivesOfKpsConf) {
  changeText("KPD000", setup::kDriveSpecLayout, 1, 1, "C:\\DATA\\");
  test::writeHostFile(store.file("kps.conf"), "drive C = .\n");
  const test::Ran ran = runIn(store.path(), kKps + " journal --from 2026-12-21");
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_TRUE(contains(ran.out, "2026-12-21,001-20261221,0000001010,DEPOSIT,6138.29,,001\r\n"));
}

TEST_F(DemoStoreJournal, ADayThatDoesNotBalanceIsNamedWithItsDifferenceAndWrittenNowhere) {
  // The 12-20 deposit ten cents more than the drawer held: find its record by its date.
  HostDisk disk(store.path(), {});
  DataFile days(disk, "DATA/KPDFIN.001", kFinancialLayout, RecordCounting::kWholeRecords);
  uint64_t record = 0;
  // Records count from 1, so 0 means not found yet. The loop ends before another read once the
  // date matches, which leaves the found record loaded for the change below.
  for (uint64_t k = 1; k <= days.recordCount() && record == 0; ++k) {
    days.read(k);
    if (days.text(91) == "20261220") record = k;
  }
  ASSERT_NE(record, 0u);
  days.setNumber(2, days.number(2) + 0.10);
  days.write(record);
  days.flush();
  const test::Ran ran = runIn(store.path(), kKps + " journal --out journal.csv");
  // The status reports the refused day although the file is still written; the checks below find
  // the days on either side of it in the CSV.
  EXPECT_EQ(ran.status, 2);
  EXPECT_TRUE(contains(ran.err, "store 001: 2026-12-20 does not balance: debits "));
  EXPECT_TRUE(contains(ran.err, ", difference 0.10; the day is in no file\n")) << ran.err;
  const std::string csv = test::readHostFile(store.file("journal.csv"));
  EXPECT_FALSE(contains(csv, "2026-12-20"));
  EXPECT_TRUE(contains(csv, "2026-12-19,"));
  EXPECT_TRUE(contains(csv, "2026-12-21,"));
}

TEST_F(DemoStoreJournal, TheNightWritesTheJournalOfTheDayItPostedAsAnAfterStep) {
  test::TempDir night;
  // The night needs a store of its own because the folder setting must be in kps.conf before it
  // runs; the fixture's store had its night without that setting.
  test::writeDemoStoreAfterNight(night.path(), "journal folder = journals\n");
  const std::string folder = night.file("journals/");
  const std::string csv = test::readHostFile(folder + "JOURNAL-001-2026-12-21.csv");
  ASSERT_FALSE(csv.empty());
  const auto differences = csvDifferences(csv);
  // Holds just the day the night posted, unlike the journal command without dates, which gives all
  // the period's days.
  ASSERT_EQ(differences.size(), 1u);
  EXPECT_EQ(differences.begin()->second, 0);
  const auto sums = iifSums(test::readHostFile(folder + "JOURNAL-001-2026-12-21.iif"));
  ASSERT_EQ(sums.size(), 1u);
  EXPECT_EQ(sums.begin()->second, 0);
  const std::string log = test::readHostFile(night.file("KPSRUN.LOG"));
  EXPECT_TRUE(contains(log, " JOURNAL   journal done in ")) << log;
}

TEST_F(DemoStoreJournal, ANightWhoseDayDoesNotBalanceLogsItsDifferenceAndEndsAsBefore) {
  test::TempDir night;
  // Takes the steps of writeDemoStoreAfterNight one by one, because the definition has to change
  // after the store is made and before its night runs.
  runIn(night.path(), test::kKpsDemo + " --today 12-22-2026 .");
  test::writeHostFile(night.file("kps.conf"), "journal folder = journals\n");
  // PAID OUT (#1), 45.00 on the night's day, loses its account.
  HostDisk disk(night.path(), {});
  DataFile definitions(disk, "DATA/KPDDFINA.001", kFieldDefinitionLayout,
                       RecordCounting::kWholeRecords);
  definitions.read(21);
  // Field 4 of a definition is its account, the fourth heading (GlAccount) in the export of this
  // file.
  definitions.setText(4, "0000000000");
  definitions.write(21);
  definitions.flush();
  const test::Ran ran =
      runIn(night.path(), kKps + " --headless --now '12-22-2026 02:30:00' /DECODE");
  // The journal runs after the night's own work, so its failure is told in the log and does not
  // change the night's exit status.
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_FALSE(test::hostFileExists(night.file("journals/JOURNAL-001-2026-12-21.csv")));
  const std::string log = test::readHostFile(night.file("KPSRUN.LOG"));
  // The paid out amount is missing from the debits alone: 6,204.04 - 45.00 = 6,159.04, hence a
  // difference of -45.00. The log carries the command's own message together with its exit status.
  EXPECT_TRUE(contains(log,
                       " JOURNAL   journal failed (exit 2): kps-data journal: store 001: "
                       "2026-12-21 does not balance: debits 6,159.04, credits 6,204.04, "
                       "difference -45.00; the day is in no file\r\n"))
      << log;
  EXPECT_TRUE(contains(log, " JOURNAL   *** job ended with error (exit 2)\r\n")) << log;
}

}  // namespace
}  // namespace kps
