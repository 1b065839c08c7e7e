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
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "frame/record.h"
#include "frame/record_file.h"
#include "frame/record_layout.h"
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

// The layouts of the four store files and the catalogues; the views below read their
// offsets off these tables.
inline constexpr FieldRun kFieldDefinitionRuns[] = {
    {1, 1, 'A', 20, "Descriptor"}, {2, 2, 'A', 1, "ReconcileFlag"},   {3, 3, 'A', 1, "BalanceSide"},
    {4, 4, 'A', 10, "GlAccount"},  {5, 5, 'S', 4, "TransferPercent"},
};
inline constexpr Layout kFieldDefinitionLayout{"FIELD DEFINITION", 42, kFieldDefinitionFile,
                                               kFieldDefinitionRuns};

inline constexpr FieldRun kFieldInstructionRuns[] = {
    {1, 1, 'I', 2, "TargetField"},
    {2, 2, 'A', 1, "Sign"},
    {3, 3, 'I', 2, "SourceTotal"},
    {4, 4, 'A', 1, "ValueType"},
};
inline constexpr Layout kFieldInstructionLayout{"FIELD INSTRUCTION", 16, kFieldInstructionFile,
                                                kFieldInstructionRuns};

inline constexpr FieldRun kPosTotalRuns[] = {
    {1, 1, 'A', 20, "TotalName"},
    {2, 2, 'S', 4, "TotalCount"},
    {3, 3, 'D', 8, "TotalAmount"},
};
inline constexpr Layout kPosTotalLayout{"P.O.S. TOTAL", 32, kPosTotalFile, kPosTotalRuns};

inline constexpr FieldRun kInternalTotalRuns[] = {
    {1, 1, 'A', 1, "FileUsed"}, {2, 2, 'A', 10, "InternalName"}, {3, 3, 'A', 50, "Formula"},
    {4, 4, 'A', 50, "TotalIf"}, {5, 5, 'A', 50, "FormulaCode"},  {6, 6, 'A', 50, "TotalIfCode"},
};
inline constexpr Layout kInternalTotalLayout{"INTERNAL TOTAL", 221, kInternalTotalFile,
                                             kInternalTotalRuns};

inline constexpr FieldRun kFieldCatalogueRuns[] = {{1, 1, 'A', 30, "DESCRIPTION"}};
inline constexpr Layout kFieldCatalogueLayout{"FIELD CATALOGUE", 50, "", kFieldCatalogueRuns};

// FieldDefinition: name, accounting attributes and transfer percentage of one field.
class FieldDefinition {
  static constexpr FieldSpan kDescriptor = fieldSpan(kFieldDefinitionLayout, 1);
  static constexpr FieldSpan kReconcileFlag = fieldSpan(kFieldDefinitionLayout, 2);
  static constexpr FieldSpan kBalanceSide = fieldSpan(kFieldDefinitionLayout, 3);
  static constexpr FieldSpan kGlAccount = fieldSpan(kFieldDefinitionLayout, 4);
  static constexpr FieldSpan kTransferPercent = fieldSpan(kFieldDefinitionLayout, 5);

 public:
  static constexpr size_t kLength = kFieldDefinitionLayout.recordLength;
  // The record that creation writes for field n (1-85).
  static FieldDefinition created(int fieldNumber);

  FieldDefinition() : record_(kLength) {}
  explicit FieldDefinition(Record record) : record_(std::move(record)) {}
  const Record& record() const { return record_; }

  std::string descriptor() const { return fieldText(record_, kDescriptor); }  // 20 characters
  void setDescriptor(std::string_view text) { setFieldText(record_, kDescriptor, text); }
  std::string reconcileFlag() const { return fieldText(record_, kReconcileFlag); }
  void setReconcileFlag(std::string_view flag) { setFieldText(record_, kReconcileFlag, flag); }
  std::string balanceSide() const { return fieldText(record_, kBalanceSide); }
  void setBalanceSide(std::string_view side) { setFieldText(record_, kBalanceSide, side); }
  std::string glAccount() const { return fieldText(record_, kGlAccount); }
  void setGlAccount(std::string_view account) { setFieldText(record_, kGlAccount, account); }
  double transferPercent() const { return record_.single(kTransferPercent.offset); }
  void setTransferPercent(double percent) { record_.setSingle(kTransferPercent.offset, percent); }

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
  static constexpr FieldSpan kTargetField = fieldSpan(kFieldInstructionLayout, 1);
  static constexpr FieldSpan kSign = fieldSpan(kFieldInstructionLayout, 2);
  static constexpr FieldSpan kSourceTotal = fieldSpan(kFieldInstructionLayout, 3);
  static constexpr FieldSpan kValueType = fieldSpan(kFieldInstructionLayout, 4);

 public:
  static constexpr size_t kLength = kFieldInstructionLayout.recordLength;
  static constexpr int16_t kNotInUse = 0;
  static constexpr int16_t kDeleted = -1;
  // The record that creation writes: not in use, "+", no source, amount.
  static FieldInstruction created();

  FieldInstruction() : record_(kLength) {}
  explicit FieldInstruction(Record record) : record_(std::move(record)) {}
  const Record& record() const { return record_; }

  int16_t targetField() const { return record_.integer(kTargetField.offset); }
  void setTargetField(int16_t field) { record_.setInteger(kTargetField.offset, field); }
  std::string sign() const { return fieldText(record_, kSign); }
  void setSign(std::string_view sign) { setFieldText(record_, kSign, sign); }
  int16_t sourceTotal() const { return record_.integer(kSourceTotal.offset); }
  void setSourceTotal(int16_t total) { record_.setInteger(kSourceTotal.offset, total); }
  std::string valueType() const { return fieldText(record_, kValueType); }
  void setValueType(std::string_view type) { setFieldText(record_, kValueType, type); }

  // Only "-" subtracts; any other sign adds.
  bool subtracts() const { return sign() == "-"; }
  // Only "C" takes the count; any other type takes the amount.
  bool takesCount() const { return valueType() == "C"; }

 private:
  Record record_;
};

// PosTotal: one total delivered by the register decode, or one registered internal total.
class PosTotal {
  static constexpr FieldSpan kTotalName = fieldSpan(kPosTotalLayout, 1);
  static constexpr FieldSpan kTotalCount = fieldSpan(kPosTotalLayout, 2);
  static constexpr FieldSpan kTotalAmount = fieldSpan(kPosTotalLayout, 3);

 public:
  static constexpr size_t kLength = kPosTotalLayout.recordLength;
  // Record 1 of a file that had none: "file not defined", count 0, amount 0.
  static PosTotal placeholder();

  PosTotal() : record_(kLength) {}
  explicit PosTotal(Record record) : record_(std::move(record)) {}
  const Record& record() const { return record_; }

  std::string totalName() const { return fieldText(record_, kTotalName); }
  void setTotalName(std::string_view name) { setFieldText(record_, kTotalName, name); }
  double totalCount() const { return record_.single(kTotalCount.offset); }
  void setTotalCount(double count) { record_.setSingle(kTotalCount.offset, count); }
  double totalAmount() const { return record_.dbl(kTotalAmount.offset); }
  void setTotalAmount(double amount) { record_.setDouble(kTotalAmount.offset, amount); }

  // A name that begins with "[" is an internal total.
  bool isInternal() const { return record_.bytes()[0] == '['; }
  // The placeholder is recognised by "not def" anywhere in its name.
  bool isPlaceholder() const { return totalName().find("not def") != std::string::npos; }

 private:
  Record record_;
};

// InternalTotal: one named formula over a store data file.
class InternalTotal {
  static constexpr FieldSpan kFileUsed = fieldSpan(kInternalTotalLayout, 1);
  static constexpr FieldSpan kInternalName = fieldSpan(kInternalTotalLayout, 2);
  static constexpr FieldSpan kFormula = fieldSpan(kInternalTotalLayout, 3);
  static constexpr FieldSpan kTotalIf = fieldSpan(kInternalTotalLayout, 4);
  static constexpr FieldSpan kFormulaCode = fieldSpan(kInternalTotalLayout, 5);
  static constexpr FieldSpan kTotalIfCode = fieldSpan(kInternalTotalLayout, 6);

 public:
  static constexpr size_t kLength = kInternalTotalLayout.recordLength;
  // A free slot as creation writes it. The encoded fields, which creation leaves
  // unwritten, are spaces.
  static InternalTotal created();

  InternalTotal() : record_(kLength) {}
  explicit InternalTotal(Record record) : record_(std::move(record)) {}
  const Record& record() const { return record_; }

  std::string fileUsed() const { return fieldText(record_, kFileUsed); }
  void setFileUsed(std::string_view digit) { setFieldText(record_, kFileUsed, digit); }
  std::string internalName() const { return fieldText(record_, kInternalName); }  // 10 characters
  void setInternalName(std::string_view name) { setFieldText(record_, kInternalName, name); }
  std::string formula() const { return fieldText(record_, kFormula); }
  void setFormula(std::string_view text) { setFieldText(record_, kFormula, text); }
  std::string totalIf() const { return fieldText(record_, kTotalIf); }
  void setTotalIf(std::string_view text) { setFieldText(record_, kTotalIf, text); }
  std::string formulaCode() const { return fieldText(record_, kFormulaCode); }
  void setFormulaCode(std::string_view code) { setFieldText(record_, kFormulaCode, code); }
  std::string totalIfCode() const { return fieldText(record_, kTotalIfCode); }
  void setTotalIfCode(std::string_view code) { setFieldText(record_, kTotalIfCode, code); }

  // "undefined" in the name marks a free slot.
  bool isFree() const { return internalName().find("undefined") != std::string::npos; }

 private:
  Record record_;
};

// FieldCatalogueEntry: record k describes data field k of a store data file.
class FieldCatalogueEntry {
  static constexpr FieldSpan kDescription = fieldSpan(kFieldCatalogueLayout, 1);

 public:
  static constexpr size_t kLength = kFieldCatalogueLayout.recordLength;
  FieldCatalogueEntry() : record_(kLength) {}
  explicit FieldCatalogueEntry(Record record) : record_(std::move(record)) {}
  std::string description() const { return fieldText(record_, kDescription); }

 private:
  Record record_;
};

// The catalogue of the data file a formula uses ("1" inventory, "2" payroll, "3" sales
// item, "4" hourly totals): ProgramPath + "kpdfinv." and so on; none for other values.
std::optional<std::string> fieldCatalogueName(std::string_view programPath,
                                              std::string_view fileUsed);

// Fewer bytes than one record (or no file): the file is to be created before use.
bool holdsNoRecord(Disk& disk, const std::string& dosName, size_t recordLength,
                   std::source_location where = std::source_location::current());
// Opens `dosName`; when it holds no record it is first replaced (temporary file and
// rename) by `contents`. `created` (when given) tells whether that happened.
RecordFile openWithDefaults(Disk& disk, const std::string& dosName, size_t recordLength,
                            const std::function<std::string()>& contents, bool* created = nullptr,
                            std::source_location where = std::source_location::current());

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
