#pragma once
// The four record files per store that say what the 85 financial totals of a day record
// are and where they come from, and the read-only field catalogues of the internal-total
// formulas:
//
//   KPDDFINA  FieldDefinition  (42)  record n describes financial field n
//   KPDDFINB  FieldInstruction (16)  each adds one P.O.S. total, with a sign, into a field
//   KPDPOS    PosTotal         (32)  record n is P.O.S. total n (instructions name it so)
//   KPDINTRN  InternalTotal   (221)  up to 50 named formulas over a store data file
//   kpdfinv.  kpdfpay.  kpdfsls.  kpdfhr.   FieldCatalogueEntry (50), in the program folder
//
// Every view wraps the whole record it was read as, so that writing it back keeps every
// byte no setter touched. Programs that find one of the store files empty create it with
// the same default contents (openFieldDefinitions() and its siblings); the new file is
// built beside the old one and renamed into place, so a creation that fails half-way
// leaves no half-filled file that the next run would take as defined.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frame/record.h"
#include "frame/record_file.h"
#include "platform/disk.h"

namespace kps {

inline constexpr int kDefinedFieldCount = 85;   // KPDDFINA and KPDDFINB are created with 85
inline constexpr int kCashOverShortField = 85;  // the financial field the transfer job owns
inline constexpr int kInternalTotalSlots = 50;  // KPDINTRN is created with 50

// File stems; the per-store name is DataPath + stem + "." + StoreNumber.
inline constexpr std::string_view kFieldDefinitionFile = "KPDDFINA";
inline constexpr std::string_view kFieldInstructionFile = "KPDDFINB";
inline constexpr std::string_view kPosTotalFile = "KPDPOS";
inline constexpr std::string_view kInternalTotalFile = "KPDINTRN";

// FieldDefinition: name, accounting attributes and transfer percentage of one field.
class FieldDefinition {
 public:
  static constexpr size_t kLength = 42;
  // The record that creation writes for field n (1-85).
  static FieldDefinition created(int fieldNumber);

  FieldDefinition() : record_(kLength) {}
  explicit FieldDefinition(Record record) : record_(std::move(record)) {}
  const Record& record() const { return record_; }

  std::string descriptor() const { return record_.text(0, 20); }  // 20 characters
  void setDescriptor(std::string_view text) { record_.setText(0, 20, text); }
  std::string reconcileFlag() const { return record_.text(20, 1); }
  void setReconcileFlag(std::string_view flag) { record_.setText(20, 1, flag); }
  std::string balanceSide() const { return record_.text(21, 1); }
  void setBalanceSide(std::string_view side) { record_.setText(21, 1, side); }
  std::string glAccount() const { return record_.text(22, 10); }
  void setGlAccount(std::string_view account) { record_.setText(22, 10, account); }
  double transferPercent() const { return record_.single(32); }
  void setTransferPercent(double percent) { record_.setSingle(32, percent); }

  // "Y": the field takes part in the cash over/short.
  bool reconciles() const { return reconcileFlag() == "Y"; }
  // "D" (debit) subtracts from the over/short; credit and a side never set add.
  bool isDebit() const { return balanceSide() == "D"; }
  // A stored percentage not above 0.001 stands for 100. Both sides are singles, so a
  // stored 0.001 stands for 100 too.
  bool percentNeedsRepair() const {
    return !(static_cast<float>(transferPercent()) > kSmallestPercent);
  }
  double effectivePercent() const { return percentNeedsRepair() ? 100.0 : transferPercent(); }

  static constexpr float kSmallestPercent = 0.001f;

 private:
  Record record_;
};

// The descriptor that creation gives field n ("undefined" for the fields not named).
std::string_view createdDescriptor(int fieldNumber);

// FieldInstruction: one source of one financial field.
class FieldInstruction {
 public:
  static constexpr size_t kLength = 16;
  static constexpr int16_t kNotInUse = 0;
  static constexpr int16_t kDeleted = -1;
  // The record that creation writes: not in use, "+", no source, amount.
  static FieldInstruction created();

  FieldInstruction() : record_(kLength) {}
  explicit FieldInstruction(Record record) : record_(std::move(record)) {}
  const Record& record() const { return record_; }

  int16_t targetField() const { return record_.integer(0); }
  void setTargetField(int16_t field) { record_.setInteger(0, field); }
  std::string sign() const { return record_.text(2, 1); }
  void setSign(std::string_view sign) { record_.setText(2, 1, sign); }
  int16_t sourceTotal() const { return record_.integer(3); }
  void setSourceTotal(int16_t total) { record_.setInteger(3, total); }
  std::string valueType() const { return record_.text(5, 1); }
  void setValueType(std::string_view type) { record_.setText(5, 1, type); }

  // Only "-" subtracts; any other sign adds.
  bool subtracts() const { return sign() == "-"; }
  // Only "C" takes the count; any other type takes the amount.
  bool takesCount() const { return valueType() == "C"; }

 private:
  Record record_;
};

// PosTotal: one total delivered by the register decode, or one registered internal total.
class PosTotal {
 public:
  static constexpr size_t kLength = 32;
  // Record 1 of a file that had none: "file not defined", count 0, amount 0.
  static PosTotal placeholder();

  PosTotal() : record_(kLength) {}
  explicit PosTotal(Record record) : record_(std::move(record)) {}
  const Record& record() const { return record_; }

  std::string totalName() const { return record_.text(0, 20); }
  void setTotalName(std::string_view name) { record_.setText(0, 20, name); }
  double totalCount() const { return record_.single(20); }
  void setTotalCount(double count) { record_.setSingle(20, count); }
  double totalAmount() const { return record_.dbl(24); }
  void setTotalAmount(double amount) { record_.setDouble(24, amount); }

  // A name that begins with "[" is an internal total.
  bool isInternal() const { return record_.bytes()[0] == '['; }
  // The placeholder is recognised by "not def" anywhere in its name.
  bool isPlaceholder() const { return totalName().find("not def") != std::string::npos; }

 private:
  Record record_;
};

// InternalTotal: one named formula over a store data file.
class InternalTotal {
 public:
  static constexpr size_t kLength = 221;
  // A free slot as creation writes it. The encoded fields, which creation leaves
  // unwritten, are spaces.
  static InternalTotal created();

  InternalTotal() : record_(kLength) {}
  explicit InternalTotal(Record record) : record_(std::move(record)) {}
  const Record& record() const { return record_; }

  std::string fileUsed() const { return record_.text(0, 1); }
  void setFileUsed(std::string_view digit) { record_.setText(0, 1, digit); }
  std::string internalName() const { return record_.text(1, 10); }  // 10 characters
  void setInternalName(std::string_view name) { record_.setText(1, 10, name); }
  std::string formula() const { return record_.text(11, 50); }
  void setFormula(std::string_view text) { record_.setText(11, 50, text); }
  std::string totalIf() const { return record_.text(61, 50); }
  void setTotalIf(std::string_view text) { record_.setText(61, 50, text); }
  std::string formulaCode() const { return record_.text(111, 50); }
  void setFormulaCode(std::string_view code) { record_.setText(111, 50, code); }
  std::string totalIfCode() const { return record_.text(161, 50); }
  void setTotalIfCode(std::string_view code) { record_.setText(161, 50, code); }

  // "undefined" in the name marks a free slot.
  bool isFree() const { return internalName().find("undefined") != std::string::npos; }

 private:
  Record record_;
};

// FieldCatalogueEntry: record k describes data field k of a store data file.
class FieldCatalogueEntry {
 public:
  static constexpr size_t kLength = 50;
  FieldCatalogueEntry() : record_(kLength) {}
  explicit FieldCatalogueEntry(Record record) : record_(std::move(record)) {}
  std::string description() const { return record_.text(0, 30); }

 private:
  Record record_;
};

// The catalogue of the data file a formula uses ("1" inventory, "2" payroll, "3" sales
// item, "4" hourly totals): ProgramPath + "kpdfinv." and so on; none for other values.
std::optional<std::string> fieldCatalogueName(std::string_view programPath,
                                              std::string_view fileUsed);

// Opens a store file, first giving it its default records when it holds none (its length
// is below one record). `created` (when given) tells whether that happened. Errors are
// the disk's, at the caller's line.
RecordFile openFieldDefinitions(Disk& disk, const std::string& dosName, bool* created = nullptr,
                                std::source_location where = std::source_location::current());
RecordFile openFieldInstructions(Disk& disk, const std::string& dosName, bool* created = nullptr,
                                 std::source_location where = std::source_location::current());
RecordFile openPosTotals(Disk& disk, const std::string& dosName, bool* created = nullptr,
                         std::source_location where = std::source_location::current());
RecordFile openInternalTotals(Disk& disk, const std::string& dosName, bool* created = nullptr,
                              std::source_location where = std::source_location::current());

// Record views read by number (a record past the end reads as zero bytes).
FieldDefinition readFieldDefinition(RecordFile& file, uint64_t number);
FieldInstruction readFieldInstruction(RecordFile& file, uint64_t number);
PosTotal readPosTotal(RecordFile& file, uint64_t number);
InternalTotal readInternalTotal(RecordFile& file, uint64_t number);

// "[" + the 10-character internal name, trailing spaces included, + "]".
std::string bracketedInternalName(std::string_view internalName);

// Registers an internal total in KPDPOS after its name was set or changed: the
// placeholder record 1 when it is still there, else the record whose name contains the
// old bracketed name (renamed in place, count and amount kept), else a new record after
// the last one. A record that did not carry the old name gets count 0 and amount 0.
// Returns the record number written.
uint64_t registerInternalTotal(RecordFile& posTotals, std::string_view oldInternalName,
                               std::string_view newInternalName);

}  // namespace kps
