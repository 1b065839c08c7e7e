// The demo store's financial definitions: what store 001's financial totals mean and
// which register totals feed them, and the register totals of one day (yesterday) as the
// register decode leaves them in KPDPOS. Run through the nightly queue (or the transfer
// job on its own in full posting), they post a believable day:
//
//   net sales 5,834.00 = gross 5,940.35 - crew discount 41.20 - manager discount 28.75
//                        - over rings 36.40
//   cash expected      = net sales + tax 350.04 + paid ins 20.00 - paid outs 63.50
//                      = 6,140.54;   deposited 6,138.29
//   cash over/short    = 2.25 (credits less debits: the drawer is 2.25 short)
//
// The chart of accounts makes each posted day a balanced journal entry: sales, tax and
// paid ins are credited, the deposit, the paid outs and a short drawer debited (an over
// drawer, a negative over/short, is credited). The discounts, over rings, drive-through
// sales, waste and the change fund are figures within those (or beside them, the change
// fund stays in the drawer): they have no account of their own.
//
//   1010 cash in bank          2310 sales tax payable     4010 food and beverage sales
//   4090 other income          6410 supplies              6420 repairs and maintenance
//   6900 cash over and short

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/dates.h"
#include "demo/demo_store.h"
#include "financial/definition_files.h"
#include "frame/record_file.h"

namespace kps {
namespace {

const std::string kDataPath = "DATA\\";

std::string storeFile(std::string_view stem, std::string_view store) {
  return kDataPath + std::string(stem) + "." + std::string(store);
}

// The register totals of the day, in the record order the register decode delivers them.
struct RegisterTotal {
  std::string_view name;
  double count;
  double amount;
};
constexpr RegisterTotal kRegisterTotals[] = {
    {"GROSS SALES", 412, 5940.35},       // 1
    {"SALES TAX", 0, 350.04},            // 2
    {"CREW DISCOUNT", 18, 41.20},        // 3
    {"MANAGER DISCOUNT", 6, 28.75},      // 4
    {"OVER RINGS", 9, 36.40},            // 5
    {"CASH DEPOSIT", 1, 6138.29},        // 6
    {"PAID IN", 1, 20.00},               // 7
    {"PAID OUT SUPPLIES", 2, 45.00},     // 8
    {"PAID OUT REPAIRS", 1, 18.50},      // 9
    {"DRIVE THRU SALES", 163, 2410.80},  // 10
    {"WASTE", 27, 38.90},                // 11
    {"CHANGE FUND", 0, 150.00},          // 12
};

// What the store's manager has defined: a field's reconciliation, side and GL account.
struct FieldSetting {
  int field;
  std::string_view reconcile;
  std::string_view side;
  std::string_view account;
};
constexpr FieldSetting kFieldSettings[] = {
    {1, "Y", "C", "0000004010"},   // NET SALES
    {2, "Y", "D", "0000001010"},   // DEPOSIT
    {5, "N", " ", "0000000000"},   // TRANSACTION COUNT
    {7, "Y", "C", "0000004090"},   // TOTAL PAID INS
    {8, "N", "D", "0000000000"},   // CHANGE FUND
    {9, "N", "D", "0000000000"},   // OVER RING DOLLARS
    {11, "Y", "C", "0000002310"},  // SALES TAX
    {13, "N", "D", "0000000000"},  // WASTE DOLLARS
    {15, "N", "D", "0000000000"},  // DISCOUNT (CREW)
    {16, "N", "D", "0000000000"},  // DISCOUNT MANAGER
    {21, "Y", "D", "0000006410"},  // PAID OUT (#1)
    {22, "Y", "D", "0000006420"},  // PAID OUT (#2)
    {28, "N", "C", "0000000000"},  // DRIVE THROUGH $
    {85, "N", "D", "0000006900"},  // CASH OVER/SHORT
};

// Where each field's figure comes from.
struct Source {
  int field;
  std::string_view sign;
  int total;
  std::string_view type;
};
constexpr Source kSources[] = {
    {1, "+", 1, "A"},  {1, "-", 3, "A"},   {1, "-", 4, "A"},   {1, "-", 5, "A"},  {2, "+", 6, "A"},
    {5, "+", 1, "C"},  {7, "+", 7, "A"},   {8, "+", 12, "A"},  {9, "+", 5, "A"},  {10, "+", 5, "C"},
    {11, "+", 2, "A"}, {13, "+", 11, "A"}, {14, "+", 11, "C"}, {15, "+", 3, "A"}, {16, "+", 4, "A"},
    {21, "+", 8, "A"}, {22, "+", 9, "A"},  {28, "+", 10, "A"},
};

void writeDefinitions(Disk& disk, std::string_view store) {
  RecordFile definitions = openFieldDefinitions(disk, storeFile(kFieldDefinitionFile, store));
  for (const FieldSetting& setting : kFieldSettings) {
    const auto number = static_cast<uint64_t>(setting.field);
    FieldDefinition definition = readFieldDefinition(definitions, number);
    definition.setReconcileFlag(setting.reconcile);
    definition.setBalanceSide(setting.side);
    definition.setGlAccount(setting.account);
    definitions.write(number, definition.record());
  }
}

// The instructions follow the 85 unused records a new file starts with, as the editor
// appends them.
void writeInstructions(Disk& disk, std::string_view store) {
  RecordFile instructions = openFieldInstructions(disk, storeFile(kFieldInstructionFile, store));
  uint64_t number = kDefinedFieldCount;
  for (const Source& source : kSources) {
    FieldInstruction instruction = FieldInstruction::created();
    instruction.setTargetField(static_cast<int16_t>(source.field));
    instruction.setSign(source.sign);
    instruction.setSourceTotal(static_cast<int16_t>(source.total));
    instruction.setValueType(source.type);
    instructions.write(++number, instruction.record());
  }
}

}  // namespace

void writeRegisterTotals(Disk& disk, const DemoStoreSettings& settings, int day) {
  const double scale = demoSalesScale(settings.seed, day);
  RecordFile totals(disk, storeFile(kPosTotalFile, settings.storeNumber), PosTotal::kLength);
  uint64_t number = 0;
  for (const RegisterTotal& entry : kRegisterTotals) {
    PosTotal total = PosTotal::placeholder();
    total.setTotalName(entry.name);
    total.setTotalCount(scale == 1 ? entry.count : std::round(entry.count * scale));
    total.setTotalAmount(scale == 1 ? entry.amount : std::round(entry.amount * scale * 100) / 100);
    totals.write(++number, total.record());
  }
}

double demoSalesScale(int seed, int day) {
  if (seed == 0) return 1;
  // A store's own level (0.55 to 1.45 of the demo's) and a day's swing of up to 10%.
  const auto mix = [](uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return static_cast<double>(x % 1000) / 1000;
  };
  const uint64_t store = static_cast<uint64_t>(seed) * 2654435761ull;
  const double level = 0.55 + 0.9 * mix(store);
  const double swing = 0.9 + 0.2 * mix(store ^ (static_cast<uint64_t>(day) * 40503ull));
  return level * swing;
}

void writeDemoFinancialFiles(Disk& disk, const DemoStoreSettings& settings) {
  const std::string& store = settings.storeNumber;
  writeDefinitions(disk, store);
  writeInstructions(disk, store);
  writeRegisterTotals(disk, settings, daySerial(readScreenDate(settings.today)) - 1);
  openInternalTotals(disk, storeFile(kInternalTotalFile, store));
}

}  // namespace kps
