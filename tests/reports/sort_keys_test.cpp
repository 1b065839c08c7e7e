#include "reports/sort_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "platform/disk.h"
#include "platform/host_disk.h"
#include "reports/data_sources.h"
#include "support/temp_dir.h"

namespace kps {
namespace {

std::string inverted(std::string text) {
  for (char& c : text) c = static_cast<char>(255 - static_cast<unsigned char>(c));
  return text;
}

TEST(SortKeyTest, NumericPartsFollowTheKeyRules) {
  struct Case {
    double value;
    std::string part;
  };
  const Case cases[] = {
      {0, "0000000000000"},
      {3, "0000000003000"},
      {2.5, "0000000002500"},
      {0.0004, "0000000000000"},  // below a thousandth: the whole part of 0.4
      {-1, inverted("-000000001000")},
      {-2, inverted("-000000002000")},
      {-0.0004, inverted("-000000000000")},  // negative, though w is 0
      {999999999.999, "0999999999999"},
      {1e9, "0000000000000"},           // 12 digits: the leading 1 is lost
      {1234567890.5, "0234567890500"},  // as is the leading 1 here
      {-1234567890.5, inverted("-234567890500")},
      {1e20, "0999991611392"},  // beyond 64-bit integers: the double's own last digits
  };
  for (const Case& c : cases) EXPECT_EQ(numericKeyPart(c.value), c.part) << c.value;
  EXPECT_EQ(recordNumberKeyPart(7), "00007");
  EXPECT_EQ(recordNumberKeyPart(9999), "09999");
  EXPECT_EQ(recordNumberKeyPart(10000), "00000");
  EXPECT_EQ(recordNumberKeyPart(123456), "03456");
}

// The order of `keys` as entries 1 to n; entry 0 (not sorted) is `unused`. An empty entry
// 0 and keys of one length give a table of one width, the other ones a table with a span
// per entry. Keys kept and keys given up to the sort give the same order.
std::vector<int32_t> sortedOrder(const std::vector<std::string>& keys,
                                 const std::string& unused = "") {
  std::vector<std::string> withZero = {unused};
  withZero.insert(withZero.end(), keys.begin(), keys.end());
  std::vector<int32_t> order(withZero.size());
  std::iota(order.begin(), order.end(), 0);
  std::vector<int32_t> givenUp = order;
  const SortKeyTable table(withZero);
  sortRecordOrder(table, order, keys.size());
  EXPECT_EQ(table, SortKeyTable(withZero)) << "kept keys are left as they were";
  sortRecordOrder(SortKeyTable(withZero), givenUp, keys.size());
  EXPECT_EQ(givenUp, order) << "keys given up";
  return {order.begin() + 1, order.end()};
}

std::vector<int32_t> stableSortedOrder(const std::vector<std::string>& keys) {
  std::vector<int32_t> expected(keys.size());
  std::iota(expected.begin(), expected.end(), 1);
  std::stable_sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) {
    return keys[static_cast<size_t>(a) - 1] < keys[static_cast<size_t>(b) - 1];
  });
  return expected;
}

// The keys of values -2, -1, 0, 3 (records 1 to 4) come out as 0, 3, -2, -1.
TEST(SortKeyTest, NegativesSortAfterZeroAndPositivesAscending) {
  const std::vector<double> values = {-2, -1, 0, 3};
  std::vector<std::string> keys;
  for (size_t r = 0; r < values.size(); ++r)
    keys.push_back(numericKeyPart(values[r]) + recordNumberKeyPart(r + 1));
  EXPECT_EQ(sortedOrder(keys), (std::vector<int32_t>{3, 4, 1, 2}));
}

TEST(SortKeyTest, TextKeysCompareAsStoredBytes) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    std::vector<int32_t> order;
  };
  const Case cases[] = {
      {"trailing spaces count", {"AB ", "AB", "AB!"}, {2, 1, 3}},
      {"prefix first", {"ABC", "AB", "A"}, {3, 2, 1}},
      {"bytes above 127 after ASCII", {"\xe9", "z", "Z"}, {3, 2, 1}},
      {"upper case before lower case", {"b", "B", "a", "A"}, {4, 2, 3, 1}},
      {"already ascending: unchanged", {"1", "2", "3"}, {1, 2, 3}},
      {"equal keys keep entry order", {"K", "J", "K", "J"}, {2, 4, 1, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(sortedOrder(c.keys), c.order) << c.what;
  EXPECT_EQ(sortedOrder({}), std::vector<int32_t>{});
  EXPECT_EQ(sortedOrder({"x"}), std::vector<int32_t>{1});
}

// Beyond 9,999 records the record part repeats: equal keys keep record-number order.
TEST(SortKeyTest, BeyondNineThousandNineHundredNinetyNineRecordsEqualKeysStayInOrder) {
  std::vector<std::string> keys;
  for (uint64_t r = 1; r <= 30'000; ++r)
    keys.push_back(numericKeyPart(static_cast<double>(r % 3)) + recordNumberKeyPart(r));
  std::vector<int32_t> order = sortedOrder(keys);
  EXPECT_EQ(order, stableSortedOrder(keys));
  const auto place = [&](int32_t record) {
    return std::find(order.begin(), order.end(), record) - order.begin();
  };
  EXPECT_LT(place(6), place(10'006));  // same value, same last four digits
  EXPECT_LT(place(10'006), place(20'006));
}

// Random keys of every shape against a plain stable sort: fixed length with long common
// prefixes (parts large and small, keys of more than 32 bytes; from two letters, keys
// whose varying bits fit in one word, and short ones with many equal keys) and mixed
// lengths.
TEST(SortKeyTest, AgreesWithAStableSortOnRandomKeys) {
  std::mt19937 random(13);
  for (std::string_view letters : {std::string_view("AB \xff"), std::string_view("AB")}) {
    for (size_t count : {2u, 47u, 5'001u, 70'000u}) {
      for (bool sameLength : {true, false}) {
        std::vector<std::string> keys;
        for (size_t i = 0; i < count; ++i) {
          std::string key = "0000000";
          key += static_cast<char>('0' + random() % 3);
          const size_t length = sameLength ? (count % 2 ? 60 : 20) : random() % 20;
          for (size_t j = 0; j < length; ++j) key += letters[random() % letters.size()];
          if (count == 47 && letters.size() == 2) key.resize(10);  // many equal keys
          keys.push_back(key);
        }
        const std::vector<int32_t> expected = stableSortedOrder(keys);
        EXPECT_EQ(sortedOrder(keys), expected)
            << count << " " << letters << (sameLength ? " same length" : "");
        // Entry 0 set, as a context from outside may have it: the same order.
        EXPECT_EQ(sortedOrder(keys, "entry 0"), expected) << count;
      }
    }
  }
}

// Keys whose varying bits fit in one word, in the shapes that decide how they are sorted:
// few bits (their leading digit is all of them), most keys in one bucket of the leading
// digit (a large bucket sorted on its own), and 64 bits with so many entries that code
// and place need a leading digit too wide to spread into.
TEST(SortKeyTest, AgreesWithAStableSortOnKeysOfOneWordCodes) {
  struct Case {
    const char* what;
    size_t count;
    size_t bytes;             // letters after a fixed prefix, from "AB"
    unsigned percentVarying;  // of the keys; the others are "A" throughout
  };
  const Case cases[] = {
      {"few bits", 3'000, 6, 100},
      {"one large bucket", 40'000, 30, 3},
      {"one large bucket, long codes", 20'000, 50, 2},
      {"too wide a leading digit", 140'000, 64, 100},
  };
  std::mt19937 random(15);
  for (const Case& c : cases) {
    std::vector<std::string> keys;
    for (size_t i = 0; i < c.count; ++i) {
      std::string key = "ITEM";
      const bool varies = random() % 100 < c.percentVarying;
      for (size_t j = 0; j < c.bytes; ++j)
        key += varies || j + 8 >= c.bytes ? "AB"[random() % 2] : 'A';
      keys.push_back(key);
    }
    EXPECT_EQ(sortedOrder(keys), stableSortedOrder(keys)) << c.what;
  }
}

// Keys of high bytes, each taking many values: the codes come near 64 bits, and the sum
// that makes them passes 64 bits before the least values are taken off. With few entries
// code and place share a word; with more, the leading digit is spread first.
TEST(SortKeyTest, AgreesWithAStableSortOnCodesNearSixtyFourBits) {
  std::mt19937 random(16);
  for (size_t count : {2u, 3u, 50u, 3'000u, 40'000u}) {
    std::vector<std::string> keys;
    for (size_t i = 0; i < count; ++i) {
      std::string key = "K";
      for (size_t j = 0; j < 16; ++j) key += static_cast<char>(0xf0 + random() % (j == 0 ? 8 : 16));
      if (i % 7 == 0 && i > 0) key = keys[i - 1];  // some equal keys
      keys.push_back(key);
    }
    EXPECT_EQ(sortedOrder(keys), stableSortedOrder(keys)) << count;
  }
}

// An order that is not 1, 2, 3 ... as it comes in (a context from outside): each entry
// moves with its key.
TEST(SortKeyTest, AnOrderGivenInAnyArrangementIsCarriedAlong) {
  std::mt19937 random(17);
  for (size_t count : {40u, 5'000u}) {
    std::vector<std::string> keys = {""};
    for (size_t i = 0; i < count; ++i)
      keys.push_back("ITEM " + std::to_string(100 + random() % 300));
    std::vector<int32_t> order(count + 1);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin() + 1, order.end(), random);
    std::vector<int32_t> expected(count);
    std::iota(expected.begin(), expected.end(), 1);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int32_t a, int32_t b) { return keys[a] < keys[b]; });
    for (int32_t& entry : expected) entry = order[static_cast<size_t>(entry)];
    for (const bool givenUp : {false, true}) {
      std::vector<int32_t> sorted = order;
      if (givenUp)
        sortRecordOrder(SortKeyTable(keys), sorted, count);
      else
        sortRecordOrder(static_cast<const SortKeyTable&>(SortKeyTable(keys)), sorted, count);
      EXPECT_EQ(std::vector<int32_t>(sorted.begin() + 1, sorted.end()), expected) << count;
    }
  }
}

// Keys built from a sales item file: category (integer field 3) then name (text field 1).
TEST(SortKeyTest, BuildsKeysFromTheTemplatesSortFieldsAndKinds) {
  test::TempDir dir;
  HostDisk disk(dir.path(), {});
  struct Item {
    const char* name;
    double category;
  };
  const Item items[] = {{"FRIES", 2}, {"BURGER", 1}, {"COLA", -1}, {"APPLE PIE", 2}};
  {
    DataFile file = openDataSource(disk, 3, "", "001", RecordCounting::kNearestRecord);
    for (size_t i = 0; i < std::size(items); ++i) {
      file.blank();
      file.setText(1, items[i].name);
      file.setNumber(3, items[i].category);
      file.setNumber(2, 2.3);
      file.write(i + 1);
    }
  }
  DataFile file = openDataSource(disk, 3, "", "001", RecordCounting::kNearestRecord);
  PreprocessedTemplate pre;
  pre.fieldKinds = "ASI";
  pre.sortFields = {3, 1, 0};
  SortKeyBuilder builder(pre, file);
  ASSERT_TRUE(builder.sorts());
  std::vector<std::string> keys = {""};
  for (uint64_t r = 1; r <= file.recordCount(); ++r) {
    file.read(r);
    keys.push_back(builder.keyForTesting(file, r));
  }
  EXPECT_EQ(keys[2], "0000000001000" + std::string("BURGER            ") + "00002");
  EXPECT_EQ(keys[3].substr(0, 13), inverted("-000000001000"));
  std::vector<int32_t> order = {0, 1, 2, 3, 4};
  sortRecordOrder(SortKeyTable(keys), order, 4);
  EXPECT_EQ(order, (std::vector<int32_t>{0, 2, 4, 1, 3}));

  // The price (a single) as a numeric key: 2.3 is multiplied as the single it is.
  pre.sortFields = {2, 0, 0};
  file.read(1);
  EXPECT_EQ(SortKeyBuilder(pre, file).keyForTesting(file, 1),
            "0000000002300"
            "00001");
  // A single too large to be multiplied in single precision is multiplied in double.
  file.setNumber(2, 1.5e38);
  const std::string huge = SortKeyBuilder(pre, file).keyForTesting(file, 1);
  EXPECT_EQ(huge.substr(0, 1), "0");
  EXPECT_NE(huge.substr(0, 13), "0000000000000");
  file.read(1);
  // The template's kind decides: the category as kind A is its two stored bytes; a field
  // the layout does not list is empty text (kind A) or 0 (numeric).
  pre.fieldKinds = "AAA";
  pre.sortFields = {3, 0, 0};
  EXPECT_EQ(SortKeyBuilder(pre, file).keyForTesting(file, 1), std::string("\x02\x00", 2) + "00001");
  pre.fieldKinds = std::string(70, 'N');
  pre.sortFields = {60, 0, 0};
  EXPECT_EQ(SortKeyBuilder(pre, file).keyForTesting(file, 1),
            "0000000000000"
            "00001");
  pre.fieldKinds = "";
  EXPECT_EQ(SortKeyBuilder(pre, file).keyForTesting(file, 1), "00001");
  pre.sortFields = {0, 0, 0};
  EXPECT_FALSE(SortKeyBuilder(pre, file).sorts());
}

// A layout with a field of every kind, for keys built from record bytes.
constexpr FieldRun kEveryKindRuns[] = {
    {1, 1, 'A', 6}, {2, 2, 'N', 9}, {3, 3, 'I', 2}, {4, 4, 'S', 4}, {5, 5, 'D', 8}};
constexpr Layout kEveryKindLayout{"KEY TEST", 40, "KEYTEST", kEveryKindRuns};

std::string zeroPart() {
  return numericKeyPart(0);
}

// Every key of the table built from the record blocks, and each record's key() as the
// front end built it one record at a time, are these bytes.
TEST(SortKeyTest, KeysBuiltFromRecordBlocksAreTheKeysOfEachRecord) {
  test::TempDir dir;
  HostDisk disk(dir.path(), {});
  struct Row {
    const char* text;
    const char* numericText;
    double integer;
    double single;
    double dbl;
  };
  const Row rows[] = {
      {"PIE", "  -12.5", 0, 2.3, 0.0004},    {"COLA", "1E3", -32768, -2.3, -0.0004},
      {"FRIES", "abc", 32767, 1.5e38, 1e20}, {"Z\xff", "999999999", -1, 0, -123456789.987},
      {"", "0.0005", 7, 123456.7, 1e9},      {"TACO", "-0", 12, -1.5e38, 4.5e15},
  };
  {
    DataFile file(disk, "KEYS.DAT", kEveryKindLayout, RecordCounting::kWholeRecords);
    for (size_t i = 0; i < std::size(rows); ++i) {
      file.blank();
      file.setText(1, rows[i].text);
      file.setText(2, rows[i].numericText);
      file.setNumber(3, rows[i].integer);
      file.setNumber(4, rows[i].single);
      file.setNumber(5, rows[i].dbl);
      file.write(i + 1);
    }
  }
  struct Case {
    const char* kinds;
    std::array<int, 3> sortFields;
    std::vector<std::string> keys;  // records 1 to 6
  };
  const Case cases[] = {
      {"ANISD",
       {4, 5, 2},  // single, double, numeric text
       {"0000000002300" + zeroPart() + inverted("-000000012500") + "00001",
        inverted("-000000002300") + inverted("-000000000000") + "0000001000000" + "00002",
        "0572635136000" + std::string("0999991611392") + zeroPart() + "00003",
        zeroPart() + inverted("-123456789987") + "0999999999000" + "00004",
        "0000123456704" + zeroPart() + zeroPart() + "00005",
        inverted("-572635136000") + zeroPart() + zeroPart() + "00006"}},
      {"ANISD",
       {3, 1, 0},  // integer, then text
       {zeroPart() + "PIE   00001", inverted("-000032768000") + "COLA  00002",
        "0000032767000FRIES 00003", inverted("-000000001000") + "Z\xff    00004",
        "0000000007000      00005", "0000000012000TACO  00006"}},
      {"NAAAA",
       {1, 0, 0},  // a text field taken as a numeric text
       {zeroPart() + "00001", zeroPart() + "00002", zeroPart() + "00003", zeroPart() + "00004",
        zeroPart() + "00005", zeroPart() + "00006"}},
      {"AAAAA",
       {3, 4, 0},  // numeric fields taken as text: their stored bytes
       {std::string("\x00\x00"
                    "33\x13\x82"
                    "00001",
                    11),
        std::string("\x00\x80"
                    "33\x93\x82"
                    "00002",
                    11),
        std::string("\xff\x7f\xe6\xb1"
                    "a\xff"
                    "00003",
                    11),
        std::string("\xff\xff\x00\x00\x00\x00"
                    "00004",
                    11),
        std::string("\x07\x00"
                    "Z q\x91"
                    "00005",
                    11),
        std::string("\x0c\x00\xe6\xb1\xe1\xff"
                    "00006",
                    11)}},
      {"ANISDNNNN",
       {9, 1, 0},  // a numeric field the layout does not list: 0
       {zeroPart() + "PIE   00001", zeroPart() + "COLA  00002", zeroPart() + "FRIES 00003",
        zeroPart() + "Z\xff    00004", zeroPart() + "      00005", zeroPart() + "TACO  00006"}},
  };
  DataFile file(disk, "KEYS.DAT", kEveryKindLayout, RecordCounting::kWholeRecords);
  for (const Case& c : cases) {
    PreprocessedTemplate pre;
    pre.fieldKinds = c.kinds;
    pre.sortFields = c.sortFields;
    const SortKeyBuilder builder(pre, file);
    const SortKeyTable keys = buildSortKeys(file, builder, [] {});
    ASSERT_EQ(keys.size(), c.keys.size() + 1) << c.kinds;
    EXPECT_TRUE(keys.isFixedWidth());
    for (uint64_t r = 1; r <= c.keys.size(); ++r) {
      EXPECT_EQ(keys[r], c.keys[r - 1]) << c.kinds << " record " << r;
      file.read(r);
      EXPECT_EQ(builder.keyForTesting(file, r), c.keys[r - 1]) << c.kinds << " record " << r;
    }
  }
}

// Every value an integer field holds, those whose parts are laid out once for the process
// and the others, and record numbers past the carries of their digits: the parts are the
// numeric and record-number parts of the same numbers.
TEST(SortKeyTest, EveryIntegerAndRecordNumberHasItsPart) {
  test::TempDir dir;
  HostDisk disk(dir.path(), {});
  constexpr uint64_t kCount = 65'536 + 10'100;
  {
    DataFile file(disk, "KEYS.DAT", kEveryKindLayout, RecordCounting::kWholeRecords);
    for (uint64_t r = 1; r <= kCount; ++r) {
      file.blank();
      file.setNumber(3, static_cast<double>(static_cast<int>(r % 65'536) - 32'768));
      file.write(r);
    }
  }
  DataFile file(disk, "KEYS.DAT", kEveryKindLayout, RecordCounting::kWholeRecords);
  PreprocessedTemplate pre;
  pre.fieldKinds = "AAI";
  pre.sortFields = {3, 0, 0};
  const SortKeyTable keys = buildSortKeys(file, SortKeyBuilder(pre, file), [] {});
  for (uint64_t r = 1; r <= kCount; ++r) {
    const double value = static_cast<int>(r % 65'536) - 32'768;
    ASSERT_EQ(keys[r], numericKeyPart(value) + recordNumberKeyPart(r)) << "record " << r;
  }
}

// A file read in many blocks, ending in a fragment of more than half a record (which the
// report writer counts as a record, its missing bytes zero): every key is its record's,
// the progress call comes every 4,096 records, and the order is a stable sort's.
TEST(SortKeyTest, KeysOfAFileOfManyBlocksAreBuiltAcrossTheBlockEdges) {
  test::TempDir dir;
  HostDisk disk(dir.path(), {});
  constexpr uint64_t kCount = 9'000;
  std::mt19937 random(14);
  {
    DataFile file = openDataSource(disk, 3, "", "001", RecordCounting::kNearestRecord);
    for (uint64_t r = 1; r <= kCount; ++r) {
      file.blank();
      file.setText(1, "ITEM " + std::to_string(random() % 50));
      file.setNumber(3, static_cast<double>(random() % 7) - 3);
      file.write(r);
    }
  }
  const std::string path = dir.file("KPDITEM.001");
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 90);
  DataFile file = openDataSource(disk, 3, "", "001", RecordCounting::kNearestRecord);
  ASSERT_EQ(file.recordCount(), kCount);
  PreprocessedTemplate pre;
  pre.fieldKinds = "ASI";
  pre.sortFields = {3, 1, 0};
  const SortKeyBuilder builder(pre, file);
  int ticks = 0;
  const SortKeyTable keys = buildSortKeys(file, builder, [&] { ++ticks; });
  EXPECT_EQ(ticks, static_cast<int>(kCount / 4096));
  std::vector<std::string> expected;
  for (uint64_t r = 1; r <= kCount; ++r) {
    file.read(r);
    expected.push_back(builder.keyForTesting(file, r));
    ASSERT_EQ(keys[r], expected.back()) << "record " << r;
  }
  std::vector<int32_t> order(kCount + 1);
  std::iota(order.begin(), order.end(), 0);
  sortRecordOrder(keys, order, kCount);
  EXPECT_EQ(std::vector<int32_t>(order.begin() + 1, order.end()), stableSortedOrder(expected));
}

}  // namespace
}  // namespace kps
