#include "reports/ordered_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/host_disk.h"
#include "reports/data_sources.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace kps {
namespace {

// Records 1 to `count` of the sales item file, each named "ITEM r".
void writeNamedItems(DataFile& data, uint64_t count) {
  for (uint64_t r = 1; r <= count; ++r) {
    data.blank();
    data.setText(1, "ITEM " + std::to_string(r));
    data.write(r);
  }
}

// Every order reads the records it names, whether the file is read whole, a stretch in one
// pass (records close together), record by record (far apart) or in file order.
TEST(OrderedReaderTest, ReadsTheRecordsOfTheOrder) {
  test::TempDir dir;
  HostDisk disk(dir.path(), {});
  DataFile data(disk, "KPDITEM.001", dataLayout(kSalesItemLayoutNumber),
                RecordCounting::kWholeRecords);
  writeNamedItems(data, 300);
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

// A file whose length is not a whole number of records counts its trailing fragment as a
// record (as the report writer counts): the fragment reads with its missing bytes as zero
// bytes, in every order, mapped or not, and on a disk that cannot map (which reads the
// file into memory instead). An empty file maps as nothing and reads zero bytes.
TEST(OrderedReaderTest, ATrailingFragmentReadsAsARecordFilledWithZeroBytes) {
  test::TempDir dir;
  HostDisk host(dir.path(), {});
  test::FaultDisk copying(host);
  const std::string fragment = "TAIL ITEM ";
  std::string bytes;
  // 40 records end at 8000: the last one, 8000 to 8200, reaches past the file's last page.
  for (int r = 1; r <= 40; ++r) {
    std::string record = "ITEM " + std::to_string(r);
    record.resize(200, ' ');
    bytes += record;
  }
  for (const std::string& contents : {bytes + fragment + std::string(100, 'x'), std::string()}) {
    test::writeHostFile(dir.file("KPDITEM.001"), contents);
    const uint64_t records = contents.empty() ? 0 : 41;
    std::string last = fragment + std::string(100, 'x');
    last.resize(200, '\0');
    for (Disk* disk : {static_cast<Disk*>(&host), static_cast<Disk*>(&copying)})
      for (uint64_t residentBytes : {OrderedReader::kResidentBytes, uint64_t{0}})
        for (const std::vector<uint64_t>& order :
             {std::vector<uint64_t>{41, 1, 41, 40}, std::vector<uint64_t>{}}) {
          DataFile data(*disk, "KPDITEM.001", dataLayout(kSalesItemLayoutNumber),
                        RecordCounting::kNearestRecord);
          ASSERT_EQ(data.recordCount(), records);
          std::optional<OrderedReader> reader;
          reader.emplace(data, order, records, residentBytes);
          EXPECT_EQ(reader->mapped(), !order.empty() && records > 0 && residentBytes > 0);
          for (uint64_t i = 0; i < reader->size(); ++i) {
            reader->read(i);
            const uint64_t r = reader->recordNumber(i);
            const std::string expected =
                records == 0 ? std::string(200, '\0')
                             : (r == 41 ? last : contents.substr((r - 1) * 200, 200));
            EXPECT_EQ(data.bytes(), expected) << r << " of " << records;
          }
          // The current record outlives the reader's memory.
          reader->read(1);
          const std::string held(data.bytes());
          reader.reset();
          EXPECT_EQ(data.record().bytes(), held);
        }
  }
}

// The front end's copy of the bytes a report reads of each record (made as it reads the
// file for the keys, a block at a time): a sorted order takes its records from it when it
// is a copy of that span of every record of the file as opened, with a trailing fragment
// filled out with zero bytes; the file then is not mapped. The file is changed after the
// copy was made, so that what is read shows where it came from. A copy of another span,
// record count, record length or file is not used; nor in file order.
TEST(OrderedReaderTest, ASortedOrderTakesItsRecordsFromACopyOfThisFile) {
  test::TempDir dir;
  HostDisk disk(dir.path(), {});
  std::string bytes;
  for (int r = 1; r <= 40; ++r) {
    std::string record = "ITEM " + std::to_string(r);
    record.resize(200, static_cast<char>('a' + r % 26));
    bytes += record;
  }
  bytes += "TAIL ITEM " + std::string(100, 'x');
  test::writeHostFile(dir.file("KPDITEM.001"), bytes);
  bytes.resize(41 * 200, '\0');
  const ByteSpan span{2, 30};
  const auto copyOf = [&](std::string name, size_t length, uint64_t count, ByteSpan part) {
    DataFile data(disk, "KPDITEM.001", dataLayout(kSalesItemLayoutNumber),
                  RecordCounting::kNearestRecord);
    RecordSpanCopy copy(std::move(name), length, count, part);
    std::vector<char> block(200 * 25);
    for (uint64_t first = 1; first <= data.recordCount(); first += 25) {
      const uint64_t n = std::min<uint64_t>(25, data.recordCount() - first + 1);
      data.readRecords(first, n, block.data());
      copy.copyFrom(first, n, block.data());
    }
    return copy;
  };
  struct Case {
    RecordSpanCopy copy;
    bool used;
  };
  Case cases[] = {
      {copyOf("KPDITEM.001", 200, 41, span), true},
      {copyOf("KPDITEM.001", 200, 41, {2, 31}), false},
      {copyOf("KPDITEM.001", 200, 40, span), false},
      {copyOf("KPDITEM.001", 100, 41, span), false},
      {copyOf("KPDITEM.002", 200, 41, span), false},
  };
  {
    DataFile data(disk, "KPDITEM.001", dataLayout(kSalesItemLayoutNumber),
                  RecordCounting::kWholeRecords);
    data.read(3);
    data.setText(1, "CHANGED");
    data.write(3);
  }
  std::string changed = bytes;
  changed.replace(2 * 200, 18, "CHANGED" + std::string(11, ' '));
  // One order shorter than the stretch of positions taken together, one longer; positions
  // far apart first (the last, then back near the start), then all of them in order.
  std::vector<uint64_t> longer;
  for (uint64_t i = 0; i < 40000; ++i) longer.push_back(i % 997 == 0 ? 42 : (i * 13) % 41 + 1);
  for (const std::vector<uint64_t>& order : {std::vector<uint64_t>{41, 3, 1, 41, 40, 42}, longer})
    for (const Case& c : cases) {
      DataFile data(disk, "KPDITEM.001", dataLayout(kSalesItemLayoutNumber),
                    RecordCounting::kNearestRecord);
      const std::string& expected = c.used ? bytes : changed;
      std::optional<OrderedReader> reader;
      reader.emplace(data, order, 41, span, &c.copy);
      EXPECT_EQ(reader->fromCopy(), c.used);
      EXPECT_EQ(reader->mapped(), !c.used);
      auto spanOf = [&](uint64_t r) {
        return r > 41 ? std::string(span.size(), '\0') : expected.substr((r - 1) * 200 + 2, 28);
      };
      for (uint64_t i : {uint64_t{0}, order.size() - 1, uint64_t{1}}) {
        reader->read(i);
        ASSERT_EQ(data.bytes().substr(2, 28), spanOf(order[i])) << i;
      }
      for (uint64_t i = 0; i < order.size(); ++i) {
        reader->read(i);
        ASSERT_EQ(data.bytes().substr(2, 28), spanOf(order[i])) << i;
      }
      for (uint64_t r = 1; r <= 41; ++r) {  // record-number order, as a pass over the file
        reader->readRecord(r);
        EXPECT_EQ(data.bytes().substr(2, 28), spanOf(r)) << r;
      }
      // The current record outlives the reader's memory.
      reader->read(1);
      reader.reset();
      EXPECT_EQ(data.record().bytes().substr(2, 28), spanOf(order[1]));
      OrderedReader fileOrder(data, {}, 41, span, &c.copy);
      EXPECT_FALSE(fileOrder.fromCopy());
      fileOrder.read(2);
      EXPECT_EQ(data.bytes().substr(0, 7), "CHANGED");
    }
}

// A stretch whose reading fails leaves the current record readable (the last one read),
// also once the reader is gone, as the error trap's way out finds it.
TEST(OrderedReaderTest, AFailedStretchLeavesTheCurrentRecordWhole) {
  test::TempDir dir;
  HostDisk host(dir.path(), {});
  test::FaultDisk disk(host);
  DataFile data(disk, "KPDITEM.001", dataLayout(kSalesItemLayoutNumber),
                RecordCounting::kWholeRecords);
  writeNamedItems(data, 100);
  std::vector<uint64_t> order;
  for (uint64_t i = 0; i < 20000; ++i) order.push_back(i % 100 + 1);
  std::optional<OrderedReader> reader;
  reader.emplace(data, order, 100, 0);
  const uint64_t stretch = 16384;  // positions read together
  for (uint64_t position = 0; position < stretch; ++position) reader->read(position);
  disk.failRead(1, err::kDeviceIo);
  EXPECT_THROW(reader->read(stretch), Error);
  reader.reset();
  EXPECT_EQ(trimRight(data.text(1)), "ITEM " + std::to_string(order[stretch - 1]));
}

}  // namespace
}  // namespace kps

namespace kps {
namespace {

// Another program shortens the file while a sorted report has it mapped: the records cut
// off are input past end (62) for the error trap, not SIGBUS ending the process; what is
// still in the file reads as before, and a mapping given back leaves no guard behind.
TEST(OrderedReaderTest, AFileShortenedWhileMappedIsInputPastEnd) {
  test::TempDir dir;
  HostDisk disk(dir.path(), {});
  DataFile data(disk, "KPDITEM.001", dataLayout(kSalesItemLayoutNumber),
                RecordCounting::kWholeRecords);
  writeNamedItems(data, 300);
  data.flush();
  for (int round = 0; round < 3; ++round) {  // places of the guard are taken and given back
    OrderedReader reader(data, {2, 1, 300, 3}, 300);
    ASSERT_TRUE(reader.mapped());
    reader.read(0);
    EXPECT_EQ(data.text(1).substr(0, 6), "ITEM 2");
    ASSERT_EQ(::truncate(dir.file("KPDITEM.001").c_str(), 100 * 200), 0);
    reader.read(1);  // still in the file
    EXPECT_EQ(data.text(1).substr(0, 6), "ITEM 1");
    try {
      reader.read(2);
      ADD_FAILURE() << "record 300 was read from a file of 100";
    } catch (const Error& error) {
      EXPECT_EQ(error.number(), err::kInputPastEnd) << error.what();
      EXPECT_NE(std::string(error.what()).find("shortened"), std::string::npos) << error.what();
    }
    writeNamedItems(data, 300);
    data.flush();
  }
}

}  // namespace
}  // namespace kps
