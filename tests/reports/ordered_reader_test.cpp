#include "reports/ordered_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/data_sources.h"
#include "support/temp_dir.h"

namespace kps {
namespace {

// Every order reads the records it names, whether the stretch is read in one pass (records
// close together), record by record (far apart) or in file order.
TEST(OrderedReaderTest, ReadsTheRecordsOfTheOrder) {
  test::TempDir dir;
  HostDisk disk(dir.path(), {});
  DataFile data(disk, "KPDITEM.001", dataLayout(kSalesItemLayoutNumber),
                RecordCounting::kWholeRecords);
  for (uint64_t r = 1; r <= 300; ++r) {
    data.blank();
    data.setText(1, "ITEM " + std::to_string(r));
    data.write(r);
  }
  const std::vector<std::vector<uint64_t>> orders = {
      {5, 3, 4, 1, 2, 6},     // close together: one pass
      {300, 1, 150, 2, 299},  // far apart: one by one
      {7, 7, 8, 301},         // a record twice, one past the end (zero bytes)
  };
  for (const auto& order : orders) {
    OrderedReader reader(data, order, 300);
    ASSERT_EQ(reader.size(), order.size());
    for (uint64_t i = 0; i < order.size(); ++i) {
      reader.read(i);
      const std::string expected =
          order[i] <= 300 ? "ITEM " + std::to_string(order[i]) : std::string();
      EXPECT_EQ(data.text(1).substr(0, expected.size()), expected) << order[i];
      if (order[i] > 300) {
        EXPECT_EQ(data.record().bytes(), std::string(200, '\0'));
      }
      EXPECT_EQ(reader.recordNumber(i), order[i]);
    }
  }
  OrderedReader fileOrder(data, {}, 300);
  EXPECT_EQ(fileOrder.size(), 300u);
  fileOrder.read(41);
  EXPECT_EQ(data.text(1).substr(0, 7), "ITEM 42");
}

}  // namespace
}  // namespace kps
