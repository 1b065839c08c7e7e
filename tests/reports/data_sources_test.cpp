/*
 * Checks how numbered data sources map to layouts and files, and how records are read and written
 * through those layouts. The layout tests compare field offsets with a table written out by hand,
 * so a shifted field shows up without touching a disk. The file tests work in a temporary
 * directory from two sides: raw bytes are put there and read back by field number, or fields are
 * set and the resulting bytes inspected. Setters change the current record, which reaches the file
 * with write(), while writeNumber, writeText and writeStored go to a given record directly.
 * Several tests open a source a second time so that values and counts come from the file rather
 * than from the object that wrote them.
 */
#include "reports/data_sources.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "calendar/financial_file.h"
#include "decode/decode_files.h"
#include "frame/mbf.h"
#include "frame/record_file.h"
#include "platform/error.h"
#include "platform/host_disk.h"
#include "support/layout_check.h"
#include "support/temp_dir.h"

namespace kps {
namespace {

// Turns a thrown Error into its number so that it can be compared with the err:: constants; 0
// means the body ended normally. Exceptions of other types pass through, which is why the
// std::out_of_range and std::invalid_argument checks below use EXPECT_THROW instead.
int errorNumberOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const Error& error) {
    return error.number();
  }
  return 0;
}

// Each layout as the record files are known to be laid out: header, the bytes its fields
// cover, and where each run of fields starts (field number, offset) plus its last field.
struct LayoutCase {
  int number;
  std::string title;
  // The distance between records, which can exceed usedBytes: an INVENTORY record takes 380 bytes,
  // of which fields cover 344.
  size_t recordLength;
  std::string stem;
  size_t usedBytes;
  // Pairs of field number and byte offset. Fields between two entries are covered indirectly,
  // because a wrong width among them moves the next listed offset.
  std::vector<std::pair<int, size_t>> offsets;
};

// The numbers are spelled out rather than computed, so they can disagree with the layouts. They
// can be checked by hand: INVENTORY fields 43 to 84 are 42 fields of 4 bytes, so field 85 starts
// at 172 + 168 = 340 and ends at 344, the used size. In SUMMARY FILE, field 86 lies ahead of field
// 1, so field numbers need not rise with the offsets.
const std::vector<LayoutCase> kLayoutCases = {
    {1,
     "INVENTORY",
     380,
     "KPDINVT",
     344,
     {{1, 0},
      {2, 18},
      {5, 27},
      {8, 45},
      {11, 57},
      {14, 63},
      {17, 75},
      {19, 79},
      {23, 95},
      {24, 97},
      {25, 102},
      {26, 103},
      {27, 107},
      {28, 112},
      {43, 172},
      {85, 340}}},
    {2,
     "PAYROLL",
     256,
     "KPDPAY",
     237,
     {{1, 0},
      {2, 26},
      {3, 36},
      {4, 42},
      {5, 53},
      {6, 54},
      {17, 98},
      {18, 109},
      {20, 117},
      {21, 118},
      {30, 154},
      {31, 160},
      {37, 184},
      {38, 185},
      {39, 187},
      {44, 207},
      {58, 235}}},
    {3, "SALES ITEM", 200, "KPDITEM", 189, {{1, 0},    {2, 18},   {3, 22},   {4, 24},   {5, 28},
                                            {9, 36},   {11, 44},  {14, 50},  {16, 58},  {19, 64},
                                            {21, 72},  {24, 78},  {26, 86},  {29, 92},  {31, 100},
                                            {34, 112}, {37, 118}, {46, 154}, {47, 155}, {55, 171}}},
    {4, "HOURLY", 24, "KPDHOUR", 24, {{1, 0}, {2, 4}, {3, 8}, {4, 12}, {6, 20}}},
    {5,
     "Financial",
     430,
     "KPDFIN",
     422,
     {{1, 0},
      {10, 72},
      {11, 80},
      {85, 376},
      {86, 380},
      {89, 383},
      {91, 403},
      {92, 411},
      {94, 415},
      {95, 418},
      {98, 421}}},
    {6, "SUMMARY FILE", 720, "KPDSUMM", 720, {{86, 0}, {1, 40}, {2, 48}, {85, 712}}},
};

TEST(DataLayouts, FieldsLieBackToBackAsTheFilesAreLaidOut) {
  for (const LayoutCase& c : kLayoutCases) {
    SCOPED_TRACE(c.title);
    const Layout& layout = dataLayout(c.number);
    EXPECT_EQ(layout.title, c.title);
    EXPECT_EQ(layout.recordLength, c.recordLength);
    EXPECT_EQ(layout.stem, c.stem);
    FieldMap map(layout);
    EXPECT_EQ(map.usedBytes(), c.usedBytes);
    for (const auto& [field, offset] : c.offsets) {
      const FieldView* view = map.find(field);
      // Has to be an ASSERT: the next line dereferences the view.
      ASSERT_NE(view, nullptr) << "field " << field;
      EXPECT_EQ(view->offset, offset) << "field " << field;
    }
  }
}

// The hourly and financial layouts come from their owners; every source's named places
// agree with its field map.
TEST(DataLayouts, CompileTimeSpansAgreeWithTheFieldMap) {
  for (int n = kFirstDataSource; n <= kLastDataSource; ++n)
    test::expectSpansAgreeWithFieldMap(layoutOfSource(n));
  // Addresses are compared, not contents: the source must hand out the owner's own layout object,
  // so that an equal copy, which could later drift apart, fails here.
  EXPECT_EQ(&layoutOfSource(4), &decode::kHourlyLayout);
  EXPECT_EQ(&layoutOfSource(5), &kFinancialLayout);
  // Same offsets as fields 91 and 98 in the Financial table above; the tail offset 387 falls
  // between those of fields 89 and 91.
  EXPECT_EQ(day_field::kDate.offset, 403u);
  EXPECT_EQ(day_field::kPeriodMark.offset, 421u);
  EXPECT_EQ(kDayTailOffset, 387u);
}

TEST(DataSources, NamesLayoutsAndFiles) {
  // The three summary sources differ in name but share one layout and one file, and the "001"
  // passed for them does not appear in the file name.
  const std::vector<std::tuple<int, std::string, std::string, std::string>> cases = {
      {1, "Inventory", "INVENTORY", "DATA\\KPDINVT.001"},
      {2, "Payroll", "PAYROLL", "DATA\\KPDPAY.001"},
      {3, "Sales Item", "SALES ITEM", "DATA\\KPDITEM.001"},
      {4, "Hourly", "HOURLY", "DATA\\KPDHOUR.001"},
      {5, "Financial", "Financial", "DATA\\KPDFIN.001"},
      {6, "CUR-Summary", "SUMMARY FILE", "DATA\\KPDSUMM"},
      {7, "WTD-Summary", "SUMMARY FILE", "DATA\\KPDSUMM"},
      {8, "PTD-Summary", "SUMMARY FILE", "DATA\\KPDSUMM"},
  };
  for (const auto& [source, name, layout, file] : cases) {
    SCOPED_TRACE(source);
    EXPECT_EQ(dataSource(source).name, name);
    EXPECT_EQ(layoutOfSource(source).title, layout);
    EXPECT_EQ(dataSourceFileName(source, "DATA\\", "001"), file);
  }
  // 0 and 9 are the nearest numbers outside the valid range of 1 to 8.
  EXPECT_EQ(errorNumberOf([] { dataSource(0); }), err::kIllegalFunctionCall);
  EXPECT_EQ(errorNumberOf([] { dataSource(9); }), err::kIllegalFunctionCall);
}

class DataFileTest : public ::testing::Test {
 protected:
  // The disk is rooted at the temporary directory, so dir must stay declared before disk: members
  // are built in declaration order and destroyed in reverse.
  DataFileTest() : disk(dir.path(), {}) { disk.makeDirectory("DATA"); }

  // The host's path to a file that the disk knows as DATA\name, for preparing or inspecting bytes
  // without going through DataFile.
  std::string host(const std::string& name) { return dir.file("DATA/" + name); }

  test::TempDir dir;
  HostDisk disk;
};

TEST_F(DataFileTest, SummarySourcesShareOneMapWithTheTitleFirst) {
  DataFile current = openDataSource(disk, 6, "DATA\\", "001", RecordCounting::kNearestRecord);
  DataFile week = openDataSource(disk, 7, "DATA\\", "001", RecordCounting::kNearestRecord);
  DataFile period = openDataSource(disk, 8, "DATA\\", "001", RecordCounting::kNearestRecord);
  EXPECT_EQ(current.name(), week.name());
  EXPECT_EQ(current.name(), period.name());
  ASSERT_EQ(current.fields().views().size(), 86u);
  // Compares the maps view by view, in storage order, so a difference in order fails as well as
  // one in kind, offset or size.
  for (const DataFile* other : {&week, &period}) {
    ASSERT_EQ(other->fields().views().size(), current.fields().views().size());
    for (size_t i = 0; i < current.fields().views().size(); ++i) {
      const FieldView& a = current.fields().views()[i];
      const FieldView& b = other->fields().views()[i];
      EXPECT_EQ(a.number, b.number);
      EXPECT_EQ(a.kind, b.kind);
      EXPECT_EQ(a.offset, b.offset);
      EXPECT_EQ(a.size, b.size);
    }
  }
  const FieldView& first = current.fields().views().front();
  EXPECT_EQ(first.number, 86);
  EXPECT_EQ(first.offset, 0u);
  EXPECT_EQ(first.size, 40u);
  EXPECT_EQ(current.fields().find(1)->offset, 40u);

  // Read back through the map: the title, then a total.
  std::string bytes(720, '\0');
  // 11 characters and 29 spaces fill the 40-byte title. The remaining bytes stay zero, and a total
  // made of zero bytes reads as 0.
  bytes.replace(0, 11, "MAIN STREET");
  bytes.replace(11, 29, std::string(29, ' '));
  test::writeHostFile(host("KPDSUMM"), bytes);
  DataFile summary = openDataSource(disk, 7, "DATA\\", "001", RecordCounting::kNearestRecord);
  ASSERT_EQ(summary.recordCount(), 1u);
  summary.read(1);
  EXPECT_EQ(summary.text(86), "MAIN STREET" + std::string(29, ' '));
  EXPECT_EQ(summary.number(1), 0);
}

TEST_F(DataFileTest, RecordCountRoundsTheTrailingFragment) {
  // (file length, records): an empty file has none; a fragment counts once it is at
  // least half a record.
  const std::vector<std::pair<size_t, uint64_t>> cases = {
      {0, 0}, {200, 1}, {299, 1}, {300, 2}, {301, 2}, {399, 2}, {400, 2}, {99, 0}, {100, 1},
  };
  // Sales Item records are 200 bytes, so 299 leaves a fragment of 99 that is dropped, and 300
  // leaves one of 100 that counts. The rule is checked both through an opened file and through
  // roundedRecordCount, which must agree.
  for (const auto& [length, records] : cases) {
    SCOPED_TRACE(length);
    test::writeHostFile(host("KPDITEM.001"), std::string(length, ' '));
    DataFile items = openDataSource(disk, 3, "DATA\\", "001", RecordCounting::kNearestRecord);
    EXPECT_EQ(items.recordCount(), records);
    EXPECT_EQ(roundedRecordCount(length, 200), records);
  }
}

TEST_F(DataFileTest, AMissingFileIsCreatedEmpty) {
  // Opening is enough to create the file; nothing is written before the check.
  DataFile hourly = openDataSource(disk, 4, "DATA\\", "002", RecordCounting::kNearestRecord);
  EXPECT_EQ(hourly.recordCount(), 0u);
  EXPECT_TRUE(test::hostFileExists(host("KPDHOUR.002")));
}

TEST_F(DataFileTest, ValuesFollowTheFieldKinds) {
  // Financial: doubles, singles, texts, integers.
  {
    // The inner scope destroys this object before the file is opened again, so the values below
    // are read from disk.
    DataFile fin = openDataSource(disk, 5, "DATA\\", "001", RecordCounting::kNearestRecord);
    fin.blank();
    fin.setNumber(1, 1234567.89);
    fin.setNumber(11, 0.25);
    fin.setText(91, "19881221");
    fin.setNumber(92, 12.6);
    fin.setNumber(93, -3);
    // Writing record 2 of an empty file also brings record 1 into being, which is read further
    // down.
    fin.write(2);
  }
  DataFile fin = openDataSource(disk, 5, "DATA\\", "001", RecordCounting::kNearestRecord);
  ASSERT_EQ(fin.recordCount(), 2u);
  fin.read(2);
  EXPECT_EQ(fin.number(1), 1234567.89);
  EXPECT_EQ(std::get<double>(fin.value(11)), 0.25);
  EXPECT_EQ(std::get<std::string>(fin.value(91)), "19881221");
  EXPECT_EQ(fin.number(92), 13);  // integers are rounded to whole
  EXPECT_EQ(fin.number(93), -3);
  EXPECT_EQ(fin.text(94), "   ");  // blank text fields are spaces
  EXPECT_EQ(fin.number(12), 0);
  // A field number the layout does not list reads as empty text.
  EXPECT_EQ(std::get<std::string>(fin.value(99)), "");
  EXPECT_EQ(fin.text(0), "");
  // Record 1, skipped over when record 2 was written, reads as zero bytes.
  fin.read(1);
  EXPECT_EQ(fin.number(1), 0);

  // Using a listed field as the wrong kind is a type mismatch, for reading and for setting. An
  // unlisted number behaves differently: reading gives empty text, as above, but setting throws
  // std::out_of_range.
  EXPECT_EQ(errorNumberOf([&] { fin.number(91); }), err::kTypeMismatch);
  EXPECT_EQ(errorNumberOf([&] { fin.text(11); }), err::kTypeMismatch);
  EXPECT_EQ(errorNumberOf([&] { fin.setText(11, "x"); }), err::kTypeMismatch);
  EXPECT_EQ(errorNumberOf([&] { fin.setNumber(91, 1); }), err::kTypeMismatch);
  EXPECT_THROW(fin.setNumber(99, 1), std::out_of_range);
}

TEST_F(DataFileTest, NumericTextFieldsReadAsNumbers) {
  // A layout made for this test, with a single 8-byte text field of kind 'N'. It belongs to no
  // numbered source, so the DataFile is constructed directly.
  const FieldRun runs[] = {{1, 1, 'N', 8}};
  const Layout layout{"NUMBERS", 8, "KPDNUM", runs};
  // The longest leading part that forms a number counts, after any spaces: "12AB" gives 12 and
  // "1.2.3" gives 1.2. D marks an exponent as E does, so "2.5D-1" is 0.25, while an exponent
  // letter without digits is ignored. With no number at all the value is 0.
  const std::vector<std::pair<std::string, double>> cases = {
      {"   12.5 ", 12.5}, {"-3      ", -3}, {"+.25    ", 0.25}, {"1E3     ", 1000},
      {"2.5D-1  ", 0.25}, {"12AB    ", 12}, {"        ", 0},    {"ABC     ", 0},
      {"-       ", 0},    {"7E      ", 7},  {"1.2.3   ", 1.2},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    test::writeHostFile(host("KPDNUM"), text);
    DataFile file(disk, "DATA\\KPDNUM", layout, RecordCounting::kNearestRecord);
    file.read(1);
    EXPECT_DOUBLE_EQ(std::get<double>(file.value(1)), value);
    EXPECT_DOUBLE_EQ(file.number(1), value);
    // Reading as a number does not normalise the field; its text keeps the original spaces.
    EXPECT_EQ(file.text(1), text);
  }
}

TEST_F(DataFileTest, WritesNeverTouchBytesPastTheLastMappedField) {
  // An inventory record of marker bytes: fields cover bytes 0-343, 344-379 are no field's.
  std::string marked(2 * 380, '\xAB');
  test::writeHostFile(host("KPDINVT.001"), marked);
  {
    DataFile inventory = openDataSource(disk, 1, "DATA\\", "001", RecordCounting::kNearestRecord);
    inventory.read(1);
    inventory.setText(1, "FRENCH FRIES");
    inventory.setNumber(43, 2.75);
    inventory.setNumber(85, 1.5);
    inventory.write(1);
    // Returns the value as stored, not as passed: field 43 is a single, so 0.1 comes back as about
    // 0.1000000015.
    EXPECT_EQ(inventory.writeNumber(2, 43, 0.1), static_cast<double>(0.1f));
    // Field 27 is 5 bytes wide, from 107 up to field 28 at 112, so the text is cut to "ABCDE".
    inventory.writeText(2, 27, "ABCDEFG");
  }
  std::string after = test::readHostFile(host("KPDINVT.001"));
  ASSERT_EQ(after.size(), marked.size());
  // Record 1 was written whole and must still keep its 36 unmapped bytes; the next line checks the
  // same for record 2, where single fields were written.
  EXPECT_EQ(after.substr(344, 36), marked.substr(344, 36));
  EXPECT_EQ(after.substr(380 + 344, 36), marked.substr(344, 36));
  // Writing one field of record 2 changed that field's bytes and nothing else.
  for (size_t i = 380; i < after.size(); ++i) {
    size_t at = i - 380;
    // Fields 43 (bytes 172 to 175) and 27 (bytes 107 to 111), the two written in record 2.
    bool inField = (at >= 172 && at < 176) || (at >= 107 && at < 112);
    if (!inField) {
      EXPECT_EQ(after[i], marked[i]) << "byte " << at << " of record 2";
    }
  }
  EXPECT_EQ(after.substr(380 + 107, 5), "ABCDE");

  DataFile inventory = openDataSource(disk, 1, "DATA\\", "001", RecordCounting::kNearestRecord);
  inventory.read(1);
  EXPECT_EQ(trimRight(inventory.text(1)), "FRENCH FRIES");
  EXPECT_EQ(inventory.number(43), 2.75);
}

TEST_F(DataFileTest, ANumberTooLargeForItsFieldIsAnOverflowAndChangesNothing) {
  DataFile items = openDataSource(disk, 3, "DATA\\", "001", RecordCounting::kNearestRecord);
  items.blank();
  items.setNumber(31, 1.25);
  items.setNumber(5, 7);
  items.write(1);
  // 1e39 is beyond the range of a single, and 32768 and -32769 are one step outside a 16-bit
  // integer. The earlier values must survive the failed calls.
  EXPECT_EQ(errorNumberOf([&] { items.setNumber(31, 1e39); }), err::kOverflow);
  EXPECT_EQ(errorNumberOf([&] { items.setNumber(5, 32768); }), err::kOverflow);
  EXPECT_EQ(errorNumberOf([&] { items.setNumber(5, -32769); }), err::kOverflow);
  EXPECT_EQ(items.number(31), 1.25);
  EXPECT_EQ(items.number(5), 7);
  std::string before = test::readHostFile(host("KPDITEM.001"));
  // The direct write must fail before it reaches the file, so the bytes are compared as well as
  // the error.
  EXPECT_EQ(errorNumberOf([&] { items.writeNumber(1, 31, 1e39); }), err::kOverflow);
  EXPECT_EQ(test::readHostFile(host("KPDITEM.001")), before);
  // The lowest 16-bit value still fits, which pins the limit exactly.
  items.setNumber(5, -32768);
  EXPECT_EQ(items.number(5), -32768);
}

// A loop over many records looks at them where they lie and writes one field's stored
// form: the current record stays as it was, and no other byte changes.
TEST_F(DataFileTest, ViewsLeaveTheCurrentRecordAndAStoredFormIsWrittenAsItStands) {
  DataFile items = openDataSource(disk, 3, "DATA\\", "001", RecordCounting::kNearestRecord);
  for (int n = 1; n <= 2; ++n) {
    items.blank();
    items.setText(1, "ITEM " + std::to_string(n));
    items.setNumber(31, n);
    items.write(static_cast<uint64_t>(n));
  }
  items.read(1);
  // Looks at record 2 while record 1 is current; the next line shows that the current record was
  // not replaced.
  EXPECT_EQ(trimRight(std::string(items.view(2).text(0, 18))), "ITEM 2");
  EXPECT_EQ(trimRight(items.text(1)), "ITEM 1");

  const FieldView& cost = *items.fields().find(31);
  unsigned char stored[4];
  mbf::encodeSingle(2.5, stored);
  std::string_view storedBytes(reinterpret_cast<const char*>(stored), sizeof stored);
  std::string before = test::readHostFile(host("KPDITEM.001"));
  items.writeStored(2, cost, storedBytes);
  // Three bytes do not fill the 4-byte field, so the call is refused. It comes before the file is
  // read again, so the comparison below also proves that record 1 was left alone.
  EXPECT_THROW(items.writeStored(1, cost, storedBytes.substr(0, 3)), std::invalid_argument);
  std::string after = test::readHostFile(host("KPDITEM.001"));
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    // Skips the field just written: record 2 starts at byte 200 and field 31 at 100 within it, so
    // bytes 300 to 303.
    if (i >= 200 + cost.offset && i < 200 + cost.offset + 4) continue;
    EXPECT_EQ(after[i], before[i]) << "byte " << i;
  }
  EXPECT_EQ(items.view(2).single(cost.offset), 2.5);
  // A stored form can also be written past the end: the file had two records, and writing to
  // record 4 raises the count to 4.
  items.writeStored(4, cost, storedBytes);
  EXPECT_EQ(items.recordCount(), 4u);
}

TEST_F(DataFileTest, WritingPastTheLastRecordRaisesTheCount) {
  DataFile payroll = openDataSource(disk, 2, "DATA\\", "001", RecordCounting::kNearestRecord);
  EXPECT_EQ(payroll.recordCount(), 0u);
  payroll.blank();
  payroll.setText(1, "SMITH, ANNA");
  payroll.setNumber(44, 40);
  payroll.write(3);
  EXPECT_EQ(payroll.recordCount(), 3u);
  // Field 44 lies at bytes 207 and 208, late enough in the 256-byte record for the fragment to be
  // counted on reopening. A field ending before byte 128 would leave too short a fragment, and the
  // reopened count would be 4.
  payroll.writeNumber(5, 44, 1);
  EXPECT_EQ(payroll.recordCount(), 5u);
  DataFile reopened = openDataSource(disk, 2, "DATA\\", "001", RecordCounting::kNearestRecord);
  // 4 records and 209 bytes of the fifth: more than half a record.
  EXPECT_EQ(reopened.recordCount(), 5u);
  reopened.read(3);
  EXPECT_EQ(trimRight(reopened.text(1)), "SMITH, ANNA");
  EXPECT_EQ(reopened.number(44), 40);
}

}  // namespace
}  // namespace kps
