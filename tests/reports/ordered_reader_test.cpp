#include "reports/ordered_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/data_sources.h"
#include "support/temp_dir.h"

namespace kps {
namespace {

// Every order reads the records it names, whether the file is read whole, a stretch in one
// pass (records close together), record by record (far apart) or in file order.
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
  std::vector<std::vector<uint64_t>> orders = {
      {5, 3, 4, 1, 2, 6},     // close together: one pass
      {300, 1, 150, 2, 299},  // far apart: one by one
      {7, 7, 8, 301},         // a record twice, one past the end (zero bytes)
  };
  // Longer than the records gathered from the memory copy at once, with records past the
  // end between them.
  std::vector<uint64_t>& scattered = orders.emplace_back();
  for (uint64_t i = 0; i < 1500; ++i) scattered.push_back(i % 97 == 0 ? 305 : (i * 131) % 300 + 1);
  for (uint64_t residentBytes : {OrderedReader::kResidentBytes, uint64_t{0}})
    for (const auto& order : orders) {
      OrderedReader reader(data, order, 300, residentBytes);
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
