#include "frame/record_layout.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "frame/setup_files.h"
#include "platform/host_disk.h"
#include "support/layout_check.h"
#include "support/temp_dir.h"

namespace kps {
namespace {

TEST(DataLayouts, KindSizesComeFromTheKindLetter) {
  EXPECT_EQ(fieldKindSize('A'), 0u);
  EXPECT_EQ(fieldKindSize('N'), 0u);
  EXPECT_EQ(fieldKindSize('I'), 2u);
  EXPECT_EQ(fieldKindSize('S'), 4u);
  EXPECT_EQ(fieldKindSize('D'), 8u);
  EXPECT_THROW(fieldKindSize('X'), std::invalid_argument);
  EXPECT_THROW(fieldKindSize('\0'), std::invalid_argument);

  // A numeric run takes its kind's size whatever width it gives; a text run its width.
  const FieldRun runs[] = {{1, 2, 'S', 99}, {3, 3, 'N', 5}, {4, 4, 'D', 1}};
  FieldMap map(Layout{"T", 30, "T", runs});
  EXPECT_EQ(map.find(2)->offset, 4u);
  EXPECT_EQ(map.find(3)->size, 5u);
  EXPECT_EQ(map.find(4)->offset, 13u);
  EXPECT_EQ(map.usedBytes(), 21u);
  EXPECT_EQ(map.find(5), nullptr);
}

TEST(DataLayouts, AFaultyLayoutIsRefused) {
  const FieldRun tooLong[] = {{1, 3, 'D', 8}};
  const FieldRun twice[] = {{1, 2, 'I', 2}, {2, 2, 'I', 2}};
  const FieldRun badKind[] = {{1, 1, 'Q', 2}};
  EXPECT_THROW(FieldMap(Layout{"T", 20, "T", tooLong}), std::logic_error);
  EXPECT_THROW(FieldMap(Layout{"T", 20, "T", twice}), std::logic_error);
  EXPECT_THROW(FieldMap(Layout{"T", 20, "T", badKind}), std::logic_error);
}

TEST(DataLayouts, CompileTimeSpansAgreeWithTheFieldMap) {
  for (const Layout* layout :
       {&setup::kDriveSpecLayout, &setup::kSystemParameterLayout, &setup::kStoreControlLayout,
        &setup::kSystemLayout, &setup::kCommLayout})
    test::expectSpansAgreeWithFieldMap(*layout);
  const FieldRun runs[] = {{1, 2, 'S', 4}, {3, 3, 'A', 7}, {4, 5, 'D', 8}};
  const Layout layout{"T", 40, "T", runs};
  test::expectSpansAgreeWithFieldMap(layout);
  EXPECT_THROW(fieldSpan(layout, 6), std::out_of_range);
  EXPECT_THROW(fieldSpan(layout, 0), std::out_of_range);
}

// The set-up files' fields where the files have always had them.
TEST(DataLayouts, SetUpFieldsLieWhereTheFilesHaveThem) {
  EXPECT_EQ(setup::kPrinterCodesFirst.offset, 0u);
  EXPECT_EQ(setup::kCustomColoursOffset, 25u);
  EXPECT_EQ(setup::kPrinterCodesSecond.offset, 40u);
  EXPECT_EQ(setup::kStoreControlLastPoll.offset, 24u);
  EXPECT_EQ(setup::kStoreControlName.offset, 38u);
  EXPECT_EQ(setup::kPollingFlagOffset, 132u);
  const std::vector<std::pair<size_t, size_t>> comm = {{0, 0},  {0, 2},  {2, 2},   {4, 5},
                                                       {9, 5},  {14, 1}, {15, 20}, {35, 3},
                                                       {38, 8}, {46, 8}, {54, 5},  {59, 1}};
  for (size_t j = 1; j < comm.size(); ++j) {
    EXPECT_EQ(setup::kCommFields[j].offset, comm[j].first) << j;
    EXPECT_EQ(setup::kCommFields[j].width, comm[j].second) << j;
  }
}

TEST(DataLayouts, EachCountingRuleCountsATrailingFragmentItsWay) {
  struct Case {
    uint64_t length;
    uint64_t whole;
    uint64_t nearest;
  };
  const Case cases[] = {{0, 0, 0}, {99, 0, 0}, {100, 0, 1}, {200, 1, 1}, {299, 1, 1}, {300, 1, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(countRecords(c.length, 200, RecordCounting::kWholeRecords), c.whole) << c.length;
    EXPECT_EQ(countRecords(c.length, 200, RecordCounting::kNearestRecord), c.nearest) << c.length;
  }
  EXPECT_THROW(countRecords(10, 0, RecordCounting::kWholeRecords), std::invalid_argument);
}

// A record held in place (in the block buffer or in a mapping of the file) reads as a copy
// would; a change works on a copy of its own, so neither the file's bytes nor the block
// change under it, and a write of one field elsewhere leaves the current record as it was.
TEST(DataFileInPlace, ReadsWhereTheRecordLiesAndChangesACopy) {
  static constexpr FieldRun kRuns[] = {{1, 1, 'A', 6}, {2, 2, 'S', 4}, {3, 3, 'I', 2}};
  static constexpr Layout kLayout{"T", 16, "T", kRuns};
  test::TempDir dir;
  HostDisk disk(dir.path(), {});
  DataFile data(disk, "T.DAT", kLayout, RecordCounting::kWholeRecords);
  for (uint64_t r = 1; r <= 3; ++r) {
    data.blank();
    data.setText(1, "REC " + std::to_string(r));
    data.setNumber(2, 1.5 * static_cast<double>(r));
    data.setNumber(3, static_cast<double>(r));
    data.write(r);
  }
  data.deferWrites();
  data.read(2);
  const std::string second = data.record().bytes();
  const FileMapping mapping = data.mapWhole();
  ASSERT_EQ(mapping.size(), 48u);

  const std::vector<std::function<void()>> holdSecond = {
      [&] { data.readInPlace(2); },
      [&] { data.setRecordInPlace(std::string_view(mapping.data() + 16, 16)); },
  };
  for (const auto& hold : holdSecond) {
    hold();
    EXPECT_EQ(data.bytes(), second);
    EXPECT_EQ(data.text(1), "REC 2 ");
    EXPECT_EQ(data.number(*data.fields().find(2)), 3.0);
    EXPECT_EQ(std::get<double>(data.value(3)), 2.0);
    data.setText(1, "NEW");
    EXPECT_EQ(data.text(1), "NEW   ");
    data.write(3);
    hold();
    EXPECT_EQ(data.bytes(), second) << "the block or the mapping was changed";
    data.writeNumber(2, 2, 99);  // into the block, kept there: the current record stays
    EXPECT_EQ(data.number(2), 3.0);
    EXPECT_EQ(data.record().bytes(), second);
    data.writeNumber(2, 2, 3);
    data.flush();
    data.read(3);
    EXPECT_EQ(data.text(1), "NEW   ");
    EXPECT_EQ(data.number(2), 3.0);
  }
  data.readInPlace(9);  // beyond the end: zero bytes
  EXPECT_EQ(data.bytes(), std::string(16, '\0'));
}

}  // namespace
}  // namespace kps
