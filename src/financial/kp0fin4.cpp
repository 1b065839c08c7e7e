// KP0FIN4, the P.O.S. to financial transfer job: posts one store's P.O.S. totals (and
// internal totals) into the day record of the store's current date. For every financial
// field it sums the totals its instructions name, with their signs, scales the sum by the
// field's transfer percentage, rounds it to cents and writes it; then the cash over/short
// of the reconciled fields goes into field 85. Unattended: it prints one line per step and
// never waits for a key (but for the refusal screens of the posting-date resolution).

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "calendar/financial_file.h"
#include "calendar/postdate.h"
#include "financial/definition_files.h"
#include "financial/financial_programs.h"
#include "frame/run_log.h"
#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "frame/setup_files.h"
#include "platform/error.h"

namespace kps {
namespace {

// Just below one half: a sum lying exactly halfway between two cents goes to the lower
// cent (towards minus infinity for negative sums too), every other to the nearest.
constexpr double kJustBelowHalf = 0.4999999888241291;

// The last financial field the loop posts; field 85 is the over/short's.
constexpr int kLastPostedField = kCashOverShortField - 1;

double roundToCents(double value) {
  return std::floor(value * 100 + kJustBelowHalf) / 100;
}

class TransferJob {
 public:
  Runtime& runtime;
  SharedContext& context;
  bool queueRun;
  bool fullPosting;
  PostDate dates;
  std::optional<RecordFile> definitions;
  std::optional<RecordFile> instructions;
  std::optional<RecordFile> posTotals;
  std::optional<FinancialFile> financial;
  uint64_t posTotalCount = 0;
  std::vector<FieldInstruction> instructionTable;  // record j at index j - 1
  // The target field of each instruction, decoded once: every field looks at them all.
  std::vector<int16_t> instructionTargets;

  explicit TransferJob(Runtime& r)
      : runtime(r),
        context(r.context()),
        queueRun(sameProgramName(context.ReturnProgram, "kp0dque")),
        fullPosting(context.Phase >= 99 || context.FunctionCode == 1) {}

  void run() {
    startLog();
    takeQueueStore();
    postDate(runtime, context.StoreNumber, dates, TodayRule::kAutopollAlone);
    openDefinitionFiles();
    openFinancialTotals();
    loadInstructionTable();
    transferTotals();
    finish();
  }

  void startLog() {
    setColours(runtime, ColourPair::kNormal);
    runtime.screen().clear();
    printProgress(runtime, "***BEGIN JOB KP0FIN4***");
  }

  // At night the store is the one of the device being decoded.
  void takeQueueStore() {
    if (!queueRun) return;
    const double index = context.DeviceIndex;
    const long row = std::isfinite(index) ? std::lround(index) : 0;
    if (row < 1 || row >= static_cast<long>(SharedContext::kDeviceRows))
      throw Error(err::kSubscriptOutOfRange, "device index out of range");
    context.StoreNumber = context.DeviceTable[static_cast<size_t>(row)][setup::kStoreField];
  }

  void openDefinitionFiles() {
    printProgress(runtime, "Opening field definition file...");
    definitions.emplace(
        openFieldDefinitions(runtime.disk(), runtime.storeFile(kFieldDefinitionFile)));
    // Percentages repaired on the way are written together, not one call per field.
    definitions->deferWrites();
    printProgress(runtime, "Opening field instructions file...");
    instructions.emplace(
        openFieldInstructions(runtime.disk(), runtime.storeFile(kFieldInstructionFile)));
    printProgress(runtime, "Opening POS totals file...");
    posTotals.emplace(openPosTotals(runtime.disk(), runtime.storeFile(kPosTotalFile)));
    posTotalCount = posTotals->recordCount();
  }

  void openFinancialTotals() {
    printProgress(runtime, "Opening Financial totals file...");
    financial.emplace(openFinancialFile(runtime.disk(), runtime.storeFile(kFinancialFileBase),
                                        kTransferBlankRecords));
  }

  void loadInstructionTable() {
    printProgress(runtime, "Building instruction file lookup table...");
    const uint64_t count = instructions->recordCount();
    instructionTable.reserve(count);
    instructionTargets.reserve(count);
    for (uint64_t j = 1; j <= count; ++j) {
      instructionTable.push_back(readFieldInstruction(*instructions, j));
      instructionTargets.push_back(instructionTable.back().targetField());
    }
  }

  // The day record of the posting date. A record the calendar points outside the file
  // would be written past its end (or before its start): refused as a bad record number.
  uint64_t dayRecordNumber() {
    const long long number = static_cast<long long>(dates.CurrentDay) - dates.YearStart + 1;
    if (number < 1 || static_cast<uint64_t>(number) > financial->recordCount())
      throw Error(err::kBadRecordNumber,
                  "posting date outside the financial file: record " + std::to_string(number));
    return static_cast<uint64_t>(number);
  }

  void transferTotals() {
    printProgress(runtime, "Transferring POS totals to financial totals file...");
    const uint64_t record = dayRecordNumber();
    DayRecord day = financial->read(record);
    float overShort = 0;
    const uint64_t definitionCount = definitions->recordCount();
    const int lastField = static_cast<int>(
        std::min<uint64_t>(definitionCount > 0 ? definitionCount - 1 : 0, kLastPostedField));
    for (int field = 1; field <= lastField; ++field) transferField(field, day, overShort);
    day.setTotal(kCashOverShortField, overShort);
    financial->write(record, day);
  }

  void transferField(int field, DayRecord& day, float& overShort) {
    FieldDefinition definition = readFieldDefinition(*definitions, static_cast<uint64_t>(field));
    const double balanceSign = definition.isDebit() ? -1.0 : 1.0;
    double total = 0;
    bool post = false;
    for (size_t i = 0; i < instructionTable.size(); ++i) {
      if (instructionTargets[i] != field) continue;
      const FieldInstruction& instruction = instructionTable[i];
      const int source = instruction.sourceTotal();
      if (source < 1 || static_cast<uint64_t>(source) > posTotalCount) continue;
      PosTotal pos = readPosTotal(*posTotals, static_cast<uint64_t>(source));
      double value = instruction.takesCount() ? pos.totalCount() : pos.totalAmount();
      if (instruction.subtracts()) value = -value;
      total += value;
      if (fullPosting || pos.isInternal()) post = true;
    }

    const float share = static_cast<float>(transferPercent(field, definition)) / 100.0f;
    total = roundToCents(static_cast<double>(share) * total);
    if (!post) total = day.total(field);
    if (definition.reconciles())
      overShort = static_cast<float>(static_cast<double>(overShort) + balanceSign * total);
    if (post) day.setTotal(field, total);
    printProgress(runtime, post ? definition.descriptor() + "transferred"
                                : trimRight(definition.descriptor()));
  }

  // A percentage not above 0.001 means 100, and is stored as 100 from now on.
  double transferPercent(int field, FieldDefinition& definition) {
    if (!definition.percentNeedsRepair()) return definition.transferPercent();
    definition.setTransferPercent(100);
    definitions->write(static_cast<uint64_t>(field), definition.record());
    return 100;
  }

  // The end line stands only once the repairs are on the disk.
  void finish() {
    definitions->flush();
    printProgress(runtime, "***END OF JOB KP0FIN4");
    definitions.reset();
    instructions.reset();
    posTotals.reset();
    financial.reset();
    if (queueRun) context.StoreNumber.clear();
    runtime.handOver(context.ReturnProgram);
  }
};

}  // namespace

void runKp0fin4(Runtime& runtime) {
  runtime.beginProgram("KP0FIN4", "6.0:002");
  TransferJob job(runtime);
  job.run();
}

}  // namespace kps
