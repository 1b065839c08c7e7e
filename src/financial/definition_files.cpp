/*
 * Opens the four definition files of a store and reads their records as typed views. Each opener
 * hands its record length and a maker of default bytes to openWithDefaults(), which tests the
 * file, replaces it when it holds no whole record, and only then opens it. The defaults matter
 * later too: registerInternalTotal() recognises the placeholder written for a new P.O.S. totals
 * file and reuses its record. No state is kept between calls; what lasts is in the files.
 */
#include "financial/definition_files.h"

#include <array>
#include <functional>
#include <utility>

#include "frame/located.h"
#include "frame/text_file.h"

namespace kps {
namespace {

// The fields a new definition file names; all others are "undefined".
constexpr std::pair<int, std::string_view> kCreatedDescriptors[] = {
    {1, "NET SALES"},
    {2, "DEPOSIT"},
    {5, "TRANSACTION COUNT"},
    {6, "AVERAGE SALE"},
    {7, "TOTAL PAID INS"},
    {8, "CHANGE FUND"},
    {9, "OVER RING DOLLARS"},
    {10, "OVER RING COUNT"},
    {11, "SALES TAX"},
    {12, "FOOD COST"},
    {13, "WASTE DOLLARS"},
    {14, "WASTE COUNT"},
    {15, "DISCOUNT (CREW)"},
    {16, "DISCOUNT MANAGER"},
    {17, "DISCOUNT (A) DOLLARS"},
    {18, "DISCOUNT (A) COUNT"},
    {19, "DISCOUNT (B) DOLLARS"},
    {20, "DISCOUNT (C) COUNT"},
    {21, "PAID OUT (#1)"},
    {22, "PAID OUT (#2)"},
    {23, "PAID OUT (#3)"},
    {24, "PAID OUT (#4)"},
    {26, "LABOR HOURS"},
    {27, "LABOR DOLLARS"},
    {28, "DRIVE THROUGH $"},
    {29, "PROJECTED VOLUME"},
    {31, "LABOR VARIANCE"},
    {35, "PROMO DOLLAR"},
    {36, "PROMO COUNT"},
    {85, "CASH OVER/SHORT"},
};

constexpr std::string_view kUndefined = "undefined";

// The bytes of `count` records made by `make(n)` for n = 1 .. count.
template <class Make>
std::string defaultContents(int count, Make make) {
  // Records are joined in number order with nothing between them, so record n lands at its place
  // in the file. The 85 field definitions of 42 bytes make 3570 bytes.
  std::string bytes;
  for (int n = 1; n <= count; ++n) bytes += make(n).record().bytes();
  return bytes;
}

}  // namespace

bool holdsNoRecord(Disk& disk, const std::string& dosName, size_t recordLength,
                   std::source_location where) {
  return atLocation(where, [&] { return missingOrShorter(disk, dosName, recordLength); });
}

RecordFile openWithDefaults(Disk& disk, const std::string& dosName, size_t recordLength,
                            const std::function<std::string()>& contents, bool* created,
                            std::source_location where) {
  bool empty = holdsNoRecord(disk, dosName, recordLength, where);
  // Only a file without one whole record is filled. A KPDDFINA of 42 bytes keeps its single record
  // and is not topped up to 85.
  if (empty) {
    std::string bytes = contents();
    replaceFile(
        disk, dosName, [&](DiskFile& file) { file.writeAt(0, bytes.data(), bytes.size()); }, where);
  }
  // Set only after the replacement has succeeded, so an exception leaves the caller's flag as it
  // was.
  if (created != nullptr) *created = empty;
  return RecordFile(disk, dosName, recordLength, where);
}

std::string_view createdDescriptor(int fieldNumber) {
  for (const auto& [number, descriptor] : kCreatedDescriptors)
    if (number == fieldNumber) return descriptor;
  return kUndefined;
}

FieldDefinition FieldDefinition::created(int fieldNumber) {
  // Starting from spaces gives a known value to the bytes no setter reaches: the fields take 36 of
  // the 42.
  FieldDefinition definition(Record(std::string(kLength, ' ')));
  definition.setDescriptor(createdDescriptor(fieldNumber));
  definition.setReconcileFlag("N");
  definition.setBalanceSide(" ");
  definition.setGlAccount("0000000000");
  // 100 is above the repair limit, so percentNeedsRepair() is false for a new record.
  definition.setTransferPercent(100);
  return definition;
}

FieldInstruction FieldInstruction::created() {
  FieldInstruction instruction(Record(std::string(kLength, ' ')));
  // Target 0 marks the instruction as unused. The "+" and "A" below mean that one given only a
  // target and a source adds the amount.
  instruction.setTargetField(kNotInUse);
  instruction.setSign("+");
  instruction.setSourceTotal(0);
  instruction.setValueType("A");
  return instruction;
}

PosTotal PosTotal::placeholder() {
  PosTotal total(Record(std::string(kLength, ' ')));
  // isPlaceholder() looks for "not def" in this text. Without those letters
  // registerInternalTotal() would leave record 1 alone and append instead.
  total.setTotalName("file not defined");
  total.setTotalCount(0);
  total.setTotalAmount(0);
  return total;
}

InternalTotal InternalTotal::created() {
  InternalTotal total(Record(std::string(kLength, ' ')));
  total.setFileUsed("0");
  // isFree() searches for this word, which has to fit whole into the 10-character name. File "0"
  // above selects no catalogue in fieldCatalogueName().
  total.setInternalName(kUndefined);
  total.setTotalIf("NONE");
  return total;
}

std::optional<std::string> fieldCatalogueName(std::string_view programPath,
                                              std::string_view fileUsed) {
  static constexpr std::array<std::string_view, 4> kNames = {"kpdfinv", "kpdfpay", "kpdfsls",
                                                             "kpdfhr"};
  // The range test protects the index below: "3" gives index 2 and so "kpdfsls.", while "0", "5"
  // or "12" gives no name. The path is joined as it stands, so it must bring its own final
  // separator.
  if (fileUsed.size() != 1 || fileUsed[0] < '1' || fileUsed[0] > '4') return std::nullopt;
  return std::string(programPath) + std::string(kNames[static_cast<size_t>(fileUsed[0] - '1')]) +
         ".";
}

RecordFile openFieldDefinitions(Disk& disk, const std::string& dosName, bool* created,
                                std::source_location where) {
  return openWithDefaults(
      disk, dosName, FieldDefinition::kLength,
      [] { return defaultContents(kDefinedFieldCount, &FieldDefinition::created); }, created,
      where);
}

RecordFile openFieldInstructions(Disk& disk, const std::string& dosName, bool* created,
                                 std::source_location where) {
  return openWithDefaults(
      disk, dosName, FieldInstruction::kLength,
      [] {
        return defaultContents(kDefinedFieldCount, [](int) { return FieldInstruction::created(); });
      },
      created, where);
}

RecordFile openPosTotals(Disk& disk, const std::string& dosName, bool* created,
                         std::source_location where) {
  // One record is enough here, because registerInternalTotal() extends the file as names are
  // added.
  return openWithDefaults(
      disk, dosName, PosTotal::kLength, [] { return PosTotal::placeholder().record().bytes(); },
      created, where);
}

RecordFile openInternalTotals(Disk& disk, const std::string& dosName, bool* created,
                              std::source_location where) {
  return openWithDefaults(
      disk, dosName, InternalTotal::kLength,
      [] {
        return defaultContents(kInternalTotalSlots, [](int) { return InternalTotal::created(); });
      },
      created, where);
}

FieldDefinition readFieldDefinition(RecordFile& file, uint64_t number) {
  return FieldDefinition(file.read(number));
}

FieldInstruction readFieldInstruction(RecordFile& file, uint64_t number) {
  return FieldInstruction(file.read(number));
}

PosTotal readPosTotal(RecordFile& file, uint64_t number) {
  return PosTotal(file.read(number));
}

InternalTotal readInternalTotal(RecordFile& file, uint64_t number) {
  return InternalTotal(file.read(number));
}

std::string bracketedInternalName(std::string_view internalName) {
  // Longer names are cut and shorter ones padded, so the result is always 12 characters and fits
  // the 20 of a total name. "CASH" becomes "[CASH      ]".
  std::string name(internalName.substr(0, 10));
  name.resize(10, ' ');
  return "[" + name + "]";
}

uint64_t registerInternalTotal(RecordFile& posTotals, std::string_view oldInternalName,
                               std::string_view newInternalName) {
  uint64_t count = posTotals.recordCount();
  uint64_t number = 0;
  bool carriedOldName = false;
  // The count is tested first so that an empty file is not read. It then falls through the search
  // below and gets number 0 + 1 = 1.
  if (count >= 1 && readPosTotal(posTotals, 1).isPlaceholder()) {
    number = 1;
  } else {
    std::string oldName = bracketedInternalName(oldInternalName);
    // Number 0 doubles as "not found yet", since records count from 1. The first match therefore
    // ends the search, and later records with the same name stay untouched.
    for (uint64_t n = 1; n <= count && number == 0; ++n) {
      if (readPosTotal(posTotals, n).totalName().find(oldName) != std::string::npos) {
        number = n;
        carriedOldName = true;
      }
    }
    if (number == 0) number = count + 1;
  }

  // A renamed total starts from its stored record to keep count and amount. In the other cases the
  // record is built from spaces, which are not a stored zero, so both numbers must be set below.
  PosTotal total = carriedOldName ? readPosTotal(posTotals, number)
                                  : PosTotal(Record(std::string(PosTotal::kLength, ' ')));
  total.setTotalName(bracketedInternalName(newInternalName));
  if (!carriedOldName) {
    total.setTotalCount(0);
    total.setTotalAmount(0);
  }
  posTotals.write(number, total.record());
  return number;
}

}  // namespace kps
