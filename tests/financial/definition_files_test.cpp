/*
 * Tests the fixed-length record files that hold field definitions, field instructions, POS totals
 * and internal totals. Each open call fills a file that has no whole record with defaults and
 * reports through a flag whether it did so. The tests then compare the raw host bytes with strings
 * built here, or read records back through their typed views. Registration of internal totals
 * works on the POS totals file, where each step depends on the records left by the one before.
 */
#include "financial/definition_files.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/mbf.h"
#include "frame/text_file.h"
#include "platform/error.h"
#include "platform/host_disk.h"
#include "support/fakes.h"
#include "support/layout_check.h"
#include "support/temp_dir.h"

namespace kps {
namespace {

TEST(DefinitionLayouts, CompileTimeSpansAgreeWithTheFieldMap) {
  for (const Layout* layout : {&kFieldDefinitionLayout, &kFieldInstructionLayout, &kPosTotalLayout,
                               &kInternalTotalLayout, &kFieldCatalogueLayout})
    test::expectSpansAgreeWithFieldMap(*layout);
}

// The length is passed explicitly because an encoded number may hold zero bytes, at which a plain
// C string would end.
std::string mbfSingle(double value) {
  unsigned char bytes[4];
  mbf::encodeSingle(value, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), 4);
}

std::string mbfDouble(double value) {
  unsigned char bytes[8];
  mbf::encodeDouble(value, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), 8);
}

// Also cuts text longer than the width, so a field in an expected record can never push the next
// one out of place.
std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// The directory must stay declared before the disk: members are built in order, and the disk takes
// its path from it.
class DefinitionFilesTest : public ::testing::Test {
 protected:
  std::string host(const std::string& name) const { return test::readHostFile(dir.file(name)); }
  test::TempDir dir;
  HostDisk disk{dir.path(), {}};
};

TEST_F(DefinitionFilesTest, AnEmptyDefinitionFileGetsItsEightyFiveDefaultRecords) {
  // The file exists already, so the flag below reports that defaults were written, not that the
  // file was missing.
  test::writeHostFile(dir.file("KPDDFINA.001"), "");
  bool created = false;
  RecordFile file = openFieldDefinitions(disk, "KPDDFINA.001", &created);
  EXPECT_TRUE(created);
  ASSERT_EQ(file.recordCount(), 85u);
  const std::string bytes = host("KPDDFINA.001");
  ASSERT_EQ(bytes.size(), 85u * 42);
  // The parts add up to one record: 20 for the descriptor, 12 of text, 4 for the percentage and 6
  // spaces make 42 bytes.
  EXPECT_EQ(bytes.substr(0, 42),
            padded("NET SALES", 20) + "N 0000000000" + mbfSingle(100) + std::string(6, ' '));
  EXPECT_EQ(readFieldDefinition(file, 85).descriptor(), padded("CASH OVER/SHORT", 20));
  EXPECT_EQ(readFieldDefinition(file, 20).descriptor(), padded("DISCOUNT (C) COUNT", 20));
  EXPECT_EQ(readFieldDefinition(file, 23).descriptor(), padded("PAID OUT (#3)", 20));
  for (uint64_t n : {3, 4, 25, 30, 32, 33, 34})
    EXPECT_EQ(readFieldDefinition(file, n).descriptor(), padded("undefined", 20)) << n;
  for (uint64_t n = 37; n <= 84; ++n)
    EXPECT_EQ(readFieldDefinition(file, n).descriptor(), padded("undefined", 20)) << n;
}

TEST_F(DefinitionFilesTest, TheOtherFilesGetTheirDefaultsAndAFileWithARecordIsKept) {
  bool created = false;
  RecordFile instructions = openFieldInstructions(disk, "KPDDFINB.001", &created);
  EXPECT_TRUE(created);
  // The two-byte zeros need their length given, or the strings would be empty; one unused
  // instruction is 2+1+2+1+10 = 16 bytes.
  std::string unused =
      std::string("\0\0", 2) + "+" + std::string("\0\0", 2) + "A" + std::string(10, ' ');
  std::string all;
  for (int n = 0; n < 85; ++n) all += unused;
  EXPECT_EQ(host("KPDDFINB.001"), all);

  // A record takes 20+4+8 = 32 bytes, so 31 are one short and must be replaced, not kept in front
  // of the default.
  test::writeHostFile(dir.file("KPDPOS.001"), std::string(31, 'x'));  // no whole record
  RecordFile pos = openPosTotals(disk, "KPDPOS.001", &created);
  EXPECT_TRUE(created);
  EXPECT_EQ(host("KPDPOS.001"), padded("file not defined", 20) + mbfSingle(0) + mbfDouble(0));

  RecordFile internals = openInternalTotals(disk, "KPDINTRN.001", &created);
  ASSERT_EQ(internals.recordCount(), 50u);
  InternalTotal slot = readInternalTotal(internals, 50);
  EXPECT_EQ(slot.record().bytes(), "0" + padded("undefined", 10) + std::string(50, ' ') +
                                       padded("NONE", 50) + std::string(110, ' '));
  EXPECT_TRUE(slot.isFree());

  // One whole record is enough to keep the file, even with four stray bytes behind it, and those
  // stay too.
  test::writeHostFile(dir.file("KPDDFINA.002"), std::string(42, 'q') + "tail");
  RecordFile kept = openFieldDefinitions(disk, "KPDDFINA.002", &created);
  EXPECT_FALSE(created);
  EXPECT_EQ(host("KPDDFINA.002"), std::string(42, 'q') + "tail");
}

TEST_F(DefinitionFilesTest, ACreationThatFailsLeavesNoHalfFilledFile) {
  test::FaultDisk full(disk);
  // The defaults need 85 * 42 = 3570 bytes, so the disk fills up partway through.
  full.fillAfter("KPDDFINA", 1000);
  try {
    openFieldDefinitions(full, "KPDDFINA.001");
    FAIL() << "the disk was full";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), err::kDiskFull);
  }
  // A partial file under the real name would hold whole records, so the next open would keep it
  // with too few definitions.
  EXPECT_FALSE(test::hostFileExists(dir.file("KPDDFINA.001")));
  EXPECT_FALSE(test::hostFileExists(dir.file(temporaryNameFor("KPDDFINA.001"))));
}

TEST_F(DefinitionFilesTest, ViewsReadWhatTheirRulesSay) {
  FieldDefinition definition = FieldDefinition::created(1);
  // 0.001 is the edge: it still counts as no percentage and reads as 100, while 0.002 below is
  // accepted.
  for (double percent : {0.0, 0.001, -5.0}) {
    definition.setTransferPercent(percent);
    EXPECT_TRUE(definition.percentNeedsRepair()) << percent;
    EXPECT_EQ(definition.effectivePercent(), 100) << percent;
  }
  definition.setTransferPercent(0.002);
  EXPECT_FALSE(definition.percentNeedsRepair());
  definition.setBalanceSide("D");
  EXPECT_TRUE(definition.isDebit());
  definition.setBalanceSide("c");
  EXPECT_FALSE(definition.isDebit());

  FieldInstruction instruction = FieldInstruction::created();
  EXPECT_FALSE(instruction.subtracts());
  EXPECT_FALSE(instruction.takesCount());
  instruction.setSign("-");
  instruction.setValueType("C");
  EXPECT_TRUE(instruction.subtracts());
  EXPECT_TRUE(instruction.takesCount());
  instruction.setValueType("c");  // only an upper-case C takes the count
  EXPECT_FALSE(instruction.takesCount());

  EXPECT_EQ(fieldCatalogueName("C:\\KPS\\", "3"), "C:\\KPS\\kpdfsls.");
  EXPECT_EQ(fieldCatalogueName("", "4"), "kpdfhr.");
  EXPECT_FALSE(fieldCatalogueName("", "0").has_value());
  EXPECT_FALSE(fieldCatalogueName("", "5").has_value());
}

TEST_F(DefinitionFilesTest, RegisteringInternalTotalsUsesThePlaceholderThenRenamesOrAppends) {
  RecordFile pos = openPosTotals(disk, "KPDPOS.001");
  // The new file holds only its "file not defined" record, which is taken over, hence record 1.
  EXPECT_EQ(registerInternalTotal(pos, "undefined", "LABOR"), 1u);
  EXPECT_EQ(readPosTotal(pos, 1).totalName(), padded("[LABOR     ]", 20));
  EXPECT_TRUE(readPosTotal(pos, 1).isInternal());

  PosTotal valued = readPosTotal(pos, 1);
  valued.setTotalCount(12);
  valued.setTotalAmount(345.67);
  pos.write(1, valued.record());
  EXPECT_EQ(registerInternalTotal(pos, "LABOR     ", "CREW LABOR"), 1u);  // renamed in place
  EXPECT_EQ(readPosTotal(pos, 1).totalName(), padded("[CREW LABOR]", 20));
  EXPECT_EQ(readPosTotal(pos, 1).totalCount(), 12);
  EXPECT_EQ(readPosTotal(pos, 1).totalAmount(), 345.67);

  // The placeholder is gone by now, so the same old name leads to a new record.
  EXPECT_EQ(registerInternalTotal(pos, "undefined", "WASTE"), 2u);  // appended
  EXPECT_EQ(readPosTotal(pos, 2).totalName(), padded("[WASTE     ]", 20));
  EXPECT_EQ(readPosTotal(pos, 2).totalAmount(), 0);
  EXPECT_EQ(pos.recordCount(), 2u);

  // A name only contained in a longer one is still the one renamed.
  PosTotal raw(Record(std::string(32, ' ')));
  raw.setTotalName("x[TAX       ]");
  raw.setTotalAmount(9);
  pos.write(3, raw.record());
  // The bracketed name starts one character into the field, yet it is found: the result is 3 where
  // an append would give 4, and the amount of 9 survives.
  EXPECT_EQ(registerInternalTotal(pos, "TAX", "SALES TAX"), 3u);
  EXPECT_EQ(readPosTotal(pos, 3).totalAmount(), 9);
}

}  // namespace
}  // namespace kps
