// kps export as the store manager runs it on the demo store: every file's CSV, read back
// by a plain CSV reader, holds what the suite's own field decoders read from the file; the
// spreadsheet, read by openpyxl, holds the same cells with their types; bad files are
// refused and leave nothing under the final name.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "calendar/financial_file.h"
#include "calendar/summary_file.h"
#include "costing/recipe_files.h"
#include "dataout/dataout_support.h"
#include "dataout/field_text.h"
#include "decode/decode_files.h"
#include "financial/definition_files.h"
#include "frame/record_layout.h"
#include "frame/setup_files.h"
#include "platform/cp437.h"
#include "platform/disk.h"
#include "platform/host_disk.h"
#include "reports/data_sources.h"

namespace kps {
namespace {

using test::contains;
using test::kKps;
using test::kKpsData;
using test::readCsv;
using test::runIn;

// Texts as an export shows them: trailing spaces (and zero bytes) cut, code page 437 as
// UTF-8.
std::string shownText(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return cp437::toUtf8(text);
}

// Turns the eight stored digits into the date form the CSV shows: "20261221" gives "2026-12-21".
// Eight zeros or nothing but blanks stand for no date and give an empty cell. Any other text must
// be at least six characters long, or substr throws.
std::string isoOf(const std::string& stored) {
  if (stored == "00000000" || stored.find_first_not_of(' ') == std::string::npos) return "";
  return stored.substr(0, 4) + "-" + stored.substr(4, 2) + "-" + stored.substr(6, 2);
}

// One cell of the CSV against the decoder's value of the field.
void expectCell(const std::string& cell, const DataFile& file, const FieldView& view,
                const std::string& where) {
  // The kind letter of the field's view chooses the comparison: 'A' compares as text, 'S' as a
  // single, and the other kinds as doubles.
  switch (view.kind) {
    case 'A':
      EXPECT_EQ(cell, shownText(file.text(view.number))) << where;
      return;
    case 'S':
      // Both sides are narrowed to a single first. The cell "12.99" parsed as a double differs
      // from the single 12.99 widened to a double (12.9899997...), so comparing doubles would fail
      // on correct exports.
      EXPECT_EQ(std::strtof(cell.c_str(), nullptr), static_cast<float>(file.number(view.number)))
          << where << " cell " << cell;
      return;
    default:
      EXPECT_EQ(std::strtod(cell.c_str(), nullptr), file.number(view.number))
          << where << " cell " << cell;
  }
}

// Pairs a file with the layout that decodes it. The layout is held by address because the tests
// recognise the financial file by comparing this pointer with &kFinancialLayout; a copy of that
// layout would miss the date case.
struct ExportedFile {
  const char* name;  // in the store directory
  const Layout* layout;
};

// One store serves the whole suite, so the files a test leaves there are seen by the tests that
// run after it. A test that changes the store's own data must work in a directory of its own or
// undo the change.
class DemoStoreExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    store_ = new test::TempDir;
    test::writeDemoStoreAfterNight(store_->path());
  }
  static void TearDownTestSuite() {
    delete store_;
    store_ = nullptr;
  }
  static test::TempDir* store_;
};
test::TempDir* DemoStoreExport::store_ = nullptr;

// Reads each file twice by separate routes: kps-data writes a CSV in its own process, and DataFile
// decodes the same records here. The two must agree field by field.
TEST_F(DemoStoreExport, EveryFilesCsvHoldsWhatTheFieldDecodersRead) {
  const ExportedFile files[] = {
      {"DATA/KPDINVT.001", &dataLayout(kInventoryLayoutNumber)},
      {"DATA/KPDITEM.001", &dataLayout(kSalesItemLayoutNumber)},
      {"DATA/KPDHOUR.001", &decode::kHourlyLayout},
      {"DATA/KPDFIN.001", &kFinancialLayout},
      {"DATA/KPDSUMM", &kSummaryLayout},
      {"DATA/KPDDFINA.001", &kFieldDefinitionLayout},
      {"DATA/KPDDFINB.001", &kFieldInstructionLayout},
      {"DATA/KPDPOS.001", &kPosTotalLayout},
      {"DATA/KPDINTRN.001", &kInternalTotalLayout},
      {"DATA/KPDRECP.001", &kRecipeLayout},
      {"DATA/KPDSRECP.001", &kSubRecipeLayout},
      {"DATA/KPDBRECP.001", &kBatchRecipeLayout},
      {"DATA/KPDAYSTK.001", &decode::kDayPartLayout},
      {"KPD000", &setup::kDriveSpecLayout},
      {"KPD111", &setup::kSystemParameterLayout},
      {"DATA/KPD050", &setup::kStoreControlLayout},
      {"DATA/KPD010", &setup::kSystemLayout},
      {"DATA/KPDPCT", &setup::kCommLayout},
      {"DATA/KPDPDATE", &decode::kPollDateLayout},
  };
  HostDisk disk(store_->path(), {});
  for (const ExportedFile& exported : files) {
    SCOPED_TRACE(exported.name);
    const test::Ran ran =
        runIn(store_->path(), kKpsData + " export " + exported.name + " --out out.csv");
    // Stops the test on a failed export. Each pass writes to the same out.csv, so going on would
    // compare this file with the CSV of the one before.
    ASSERT_EQ(ran.status, 0) << ran.err;
    const auto rows = readCsv(test::readHostFile(store_->file("out.csv")));
    DataFile file(disk, exported.name, *exported.layout, RecordCounting::kWholeRecords);
    // A file with no records would skip the loops below and pass without comparing a cell.
    ASSERT_GT(file.recordCount(), 0u);
    // The extra row is the headings, so three records make four rows. A malformed CSV also ends
    // here, since readCsv gives no rows for it.
    ASSERT_EQ(rows.size(), file.recordCount() + 1);
    const std::vector<FieldView>& views = file.fields().views();
    ASSERT_EQ(rows[0].size(), views.size());
    // Records count from 1 and row 0 holds the headings, so row r is record r.
    for (uint64_t r = 1; r <= file.recordCount(); ++r) {
      file.read(r);
      const std::vector<std::string>& row = rows[r];
      ASSERT_EQ(row.size(), views.size()) << "record " << r;
      for (size_t c = 0; c < views.size(); ++c) {
        const std::string where =
            "record " + std::to_string(r) + " field " + std::to_string(views[c].number);
        // The financial file stores its date as plain digits but the CSV shows it with hyphens, so
        // this one text field is compared through isoOf and not as shown text.
        if (exported.layout == &kFinancialLayout && views[c].number == day_field::kDateField)
          EXPECT_EQ(row[c], isoOf(file.text(views[c].number))) << where;
        else
          expectCell(row[c], file, views[c], where);
      }
    }
  }
}

TEST_F(DemoStoreExport, HeadingsAreTheDescriptorsAndTheOwnersNames) {
  ASSERT_EQ(runIn(store_->path(), kKpsData + " export DATA/KPDFIN.001 --out fin.csv").status, 0);
  const auto fin = readCsv(test::readHostFile(store_->file("fin.csv")));
  ASSERT_FALSE(fin.empty());
  // A column's index is its field number less one: CASH OVER/SHORT is field 85 at index 84, and
  // the date is field 91 at index 90.
  EXPECT_EQ(fin[0][0], "NET SALES");
  EXPECT_EQ(fin[0][2], "TOTAL 3");  // "undefined" in the definitions
  EXPECT_EQ(fin[0][84], "CASH OVER/SHORT");
  EXPECT_EQ(fin[0][90], "DATE");
  ASSERT_EQ(runIn(store_->path(), kKpsData + " export DATA/KPDDFINA.001 --out defs.csv").status, 0);
  const auto defs = readCsv(test::readHostFile(store_->file("defs.csv")));
  ASSERT_FALSE(defs.empty());
  EXPECT_EQ(defs[0], (std::vector<std::string>{"Descriptor", "ReconcileFlag", "BalanceSide",
                                               "GlAccount", "TransferPercent"}));
  // A catalogue in the program directory names the sales item fields.
  std::string catalogue(3 * 50, ' ');
  // The catalogue is three records of 50 bytes, record n naming field n and starting at byte (n -
  // 1) * 50. Only the first two are filled in, which leaves a blank third record and no fourth for
  // the fallback headings below.
  std::memcpy(&catalogue[0], "ITEM NAME", 9);
  std::memcpy(&catalogue[50], "PRICE", 5);
  test::writeHostFile(store_->file("kpdfsls."), catalogue);
  ASSERT_EQ(runIn(store_->path(), kKpsData + " export DATA/KPDITEM.001 --out items.csv").status, 0);
  const auto items = readCsv(test::readHostFile(store_->file("items.csv")));
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0][0], "ITEM NAME");
  EXPECT_EQ(items[0][1], "PRICE");
  EXPECT_EQ(items[0][2], "FIELD 3");  // the catalogue's blank record 3
  EXPECT_EQ(items[0][3], "FIELD 4");  // past the catalogue's end
  // A bare name is found in the store's data directory, as kps compile finds a template.
  ASSERT_EQ(runIn(store_->path(), kKpsData + " export KPDITEM.001 --out bare.csv").status, 0);
  EXPECT_EQ(test::readHostFile(store_->file("bare.csv")),
            test::readHostFile(store_->file("items.csv")));
  // The store is shared by the suite, so a catalogue left behind would go on naming the item
  // fields in later exports.
  std::remove(store_->file("kpdfsls.").c_str());
}

// Uses the CSV as the yardstick for the spreadsheet: both are exported from the same file, and the
// Python script compares them, told what kind each column has.
TEST_F(DemoStoreExport, TheSpreadsheetHoldsTheSameCellsWithTheirTypes) {
  const ExportedFile files[] = {
      {"DATA/KPDFIN.001", &kFinancialLayout},
      {"DATA/KPDITEM.001", &dataLayout(kSalesItemLayoutNumber)},
      {"DATA/KPDDFINA.001", &kFieldDefinitionLayout},
      {"DATA/KPDPCT", &setup::kCommLayout},
  };
  for (const auto& [name, layout] : files) {
    SCOPED_TRACE(name);
    // One letter for each field in layout order, passed to the script as a single argument. The
    // financial date gets 'T' in place of its own kind, because it is exported as a date and not
    // as text.
    std::string kinds;
    const FieldMap map(*layout);
    for (const FieldView& view : map.views())
      kinds +=
          layout == &kFinancialLayout && view.number == day_field::kDateField ? 'T' : view.kind;
    // Through kps, which hands the command to kps-data.
    ASSERT_EQ(runIn(store_->path(), kKps + " export " + name + " --out out.csv").status, 0);
    const test::Ran ran = runIn(store_->path(), kKps + " export " + name + " --out out.xlsx");
    ASSERT_EQ(ran.status, 0) << ran.err;
    const test::Ran compared =
        runIn(store_->path(),
              test::kPython + " '" KPS_DATAOUT_TEST_DIR "/xlsx_matches_csv.py' out.xlsx out.csv " +
                  kinds);
    EXPECT_EQ(compared.status, 0) << compared.out << compared.err;
    // The exit status alone would also be 0 for a script that ended before comparing anything, so
    // its closing message is required too.
    EXPECT_TRUE(contains(compared.out, "cells match")) << compared.out;
  }
}

TEST_F(DemoStoreExport, TextsAreQuotedAsTheyMustBeAndComeOutAsUtf8) {
  test::TempDir dir;
  HostDisk source(store_->path(), {});
  DataFile items(source, "DATA/KPDITEM.001", dataLayout(kSalesItemLayoutNumber),
                 RecordCounting::kWholeRecords);
  // The name is changed in the record held by items, and only copy is written, into a separate
  // directory. The shared store's item file gets no write from this test.
  items.read(1);
  items.setText(1, "CAF\x90 \"DELUXE\", 1/2");  // 0x90 is E acute
  HostDisk target(dir.path(), {});
  DataFile copy(target, "KPDITEM.001", dataLayout(kSalesItemLayoutNumber),
                RecordCounting::kWholeRecords);
  copy.setRecord(items.bytes());
  copy.write(1);
  // The export runs in another process and reads the file from disk, so the record must be flushed
  // before the command starts.
  copy.flush();
  // Without --out the export is named after its file with ".csv" added, in the directory the
  // command runs in.
  ASSERT_EQ(runIn(dir.path(), kKpsData + " export KPDITEM.001").status, 0);
  const std::string csv = test::readHostFile(dir.file("KPDITEM.001.csv"));
  // The leading CR LF shows that the cell opens the first data row. The comma and the quotes
  // inside the name force the quoting, each inner quote is doubled, and byte 0x90 becomes the two
  // bytes C3 89.
  EXPECT_TRUE(contains(csv, "\r\n\"CAF\xC3\x89 \"\"DELUXE\"\", 1/2\",")) << csv.substr(0, 400);
  const auto rows = readCsv(csv);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][0], "CAF\xC3\x89 \"DELUXE\", 1/2");
}

TEST(ExportRefusals, ATornUnknownOrMissingFileIsRefusedAndNothingIsWritten) {
  test::TempDir dir;
  // 750 bytes make three whole records of 200 and a rest of 150, the figures the refusal must
  // name.
  test::writeHostFile(dir.file("KPDITEM.001"), std::string(200 * 3 + 150, '\0'));
  test::writeHostFile(dir.file("KPDWHAT.001"), std::string(200, ' '));
  test::writeHostFile(dir.file("old.csv"), "the export before\r\n");
  struct Case {
    const char* words;
    const char* message;
    int status;
  };
  // Status 1 goes with a file that cannot be exported, status 2 with a wrong command line. The pdf
  // case names the torn file as well, yet must get the message about the format, so the command
  // line is judged first.
  const Case cases[] = {
      {"KPDITEM.001 --out old.csv", "torn last record: 150 bytes after record 3", 1},
      {"KPDWHAT.001 --out old.csv", "not a data file the suite knows", 1},
      {"KPDFIN.001 --out old.csv", "no such file", 1},
      {"KPDITEM.001 --format pdf --out old.csv", "--format is csv or xlsx", 2},
      {"KPDITEM.001 --format xlsx --out old.csv", "torn last record", 1},
      {"", "which FILE?", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    const test::Ran ran = runIn(dir.path(), kKpsData + " export " + c.words);
    EXPECT_EQ(ran.status, c.status);
    EXPECT_TRUE(contains(ran.err, c.message)) << ran.err;
    EXPECT_EQ(test::readHostFile(dir.file("old.csv")), "the export before\r\n");
  }
  // Shows that no partly written file stays behind under another visible name. The .out and .err
  // files that runIn puts in this directory do not appear, because ls leaves out names starting
  // with a dot.
  const test::Ran listing = runIn(dir.path(), "ls");
  EXPECT_EQ(listing.out, "KPDITEM.001\nKPDWHAT.001\nold.csv\n");
}

// A single is written as the shortest decimal that reads back to the same single, never
// longer than the library's shortest form.
TEST(SingleText, ShortestDecimalThatReadsBackToTheSameSingle) {
  // The cases include values that need many digits: a third takes eight, since 0.3333333 reads
  // back as a different single. Near 131072 neighbouring singles are 1/128 apart, so both decimals
  // of 131071.99 are needed.
  const struct {
    float value;
    const char* text;
  } known[] = {{12.99f, "12.99"},        {0.1f, "0.1"},    {-2.25f, "-2.25"},
               {350.04f, "350.04"},      {0.0f, "0"},      {131071.99f, "131071.99"},
               {1.0f / 3, "0.33333334"}, {1e-30f, "1e-30"}};
  for (const auto& k : known) {
    std::string text;
    dataout::appendSingle(text, k.value);
    EXPECT_EQ(text, k.text);
  }
  // The fixed seed repeats the same values on every run, so a failure can be reproduced.
  std::mt19937 random(26);
  std::uniform_real_distribution<float> cents(-150000.0f, 150000.0f);
  std::uniform_int_distribution<uint32_t> bits(0, 0xFFFFFFFFu);
  for (int i = 0; i < 200000; ++i) {
    // Even passes draw amounts rounded to cents, as the store's files hold; odd passes take any 32
    // bits as a single, which reaches very large and very small exponents.
    float value =
        i % 2 == 0 ? std::round(cents(random) * 100) / 100 : std::bit_cast<float>(bits(random));
    // Random bits also give NaN, infinities and subnormals, which are left out here. Zero is
    // skipped by the same test and is covered by the known cases.
    if (!std::isfinite(value) || std::fabs(value) < std::numeric_limits<float>::min()) continue;
    std::string text;
    dataout::appendSingle(text, value);
    char shortest[64];
    // to_chars writes no terminating zero, so the text is bounded by the returned end pointer
    // wherever it is used below.
    const auto end = std::to_chars(shortest, shortest + sizeof shortest, value).ptr;
    ASSERT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
    // As few significant digits as the library's form.
    auto digits = [](std::string_view t) {
      // Counts significant digits whatever the notation: the exponent, sign, point and the zeros
      // at either end are dropped. "0.33333334" counts 8, and "1e+06" and "1000000" both count 1.
      t = t.substr(0, t.find('e'));
      std::string d;
      for (char c : t)
        if (c >= '0' && c <= '9') d += c;
      d.erase(0, d.find_first_not_of('0'));
      while (!d.empty() && d.back() == '0') d.pop_back();
      return d.size();
    };
    ASSERT_LE(digits(text), digits(std::string_view(shortest, end - shortest)))
        << text << " vs " << std::string(shortest, end);
  }
}

}  // namespace
}  // namespace kps
