/*
 * Binds compiled formulas to the data they read and evaluates them record after record. The
 * PreparedFormula constructor turns operand codes into pointers into the caller's lists, so those
 * lists must stay in place while later evaluations read their current values. A formula of one
 * numeric step may get an evaluator of its own; longer ones run instruction by instruction,
 * keeping intermediate results in single precision. Selection, ReportVariables and PreparedColumns
 * build on this: variables are recomputed in order into values that formulas can read, and columns
 * put their results into format slots and totals.
 */
#include "reports/report_formula.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "frame/numeric_value.h"
#include "platform/error.h"

namespace kps {
namespace {

// True is -1, all bits set, so the bitwise "&" and "?" also combine comparison results: -1 & -1 is
// -1, -1 & 0 is 0.
constexpr double kTrue = -1;
constexpr double kFalse = 0;

// What an operand stands for in one instruction.
struct Resolved {
  // A text operand keeps number 0 and a numeric one keeps an empty text; apply() relies on both
  // defaults when the operand types are mixed.
  double number = 0;
  std::string_view text;
  bool isText = false;
};

[[noreturn]] void pastWhatExists(std::string_view what, int index) {
  throw Error(err::kSubscriptOutOfRange,
              "formula operand past the " + std::string(what) + ": " + std::to_string(index));
}

const std::string& textAt(std::span<const std::string> list, int index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size())
    pastWhatExists("text constants", index);
  return list[static_cast<size_t>(index)];
}

// The operand of a signed code, by the range of its magnitude, bound to the place it
// reads. Any place past what exists is refused here, once.
PreparedOperand prepareOperand(int code, size_t instruction, const FormulaData& data) {
  namespace op = operand;
  using Kind = PreparedOperand::Kind;
  PreparedOperand r;
  // The sign only says whether to negate; the magnitude picks the source. The ranges are tested in
  // ascending order, so each branch relies on the ones before it having failed, and a new range
  // must go in at its place.
  const int n = code < 0 ? -code : code;
  r.negated = code < 0;
  auto numberIn = [&](std::span<const double> list, int index, std::string_view what) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) pastWhatExists(what, index);
    r.kind = Kind::kNumber;
    // The address is kept, not the value, so each evaluation sees what the slot holds at that
    // time.
    r.number = &list[static_cast<size_t>(index)];
  };
  if (n == 0 || n >= op::kZeroFrom) {
    r.kind = Kind::kZero;
  } else if (n <= op::kResultLast) {
    // In instruction 3 a result index of 2 reads the second result, while 3 or 4 becomes a plain
    // zero. evaluateSteps() depends on this, as it does not clear its results.
    if (static_cast<size_t>(n) > kMaxInstructions) pastWhatExists("instruction results", n);
    // A result not computed yet (this instruction's or a later one's) reads 0.
    r.kind = static_cast<size_t>(n) < instruction ? Kind::kResult : Kind::kZero;
    r.index = n;
  } else if (n < op::kFieldText) {
    numberIn(data.valueSlots, n - op::kValueSlot, "value slots");
  } else if (n < op::kVariable) {
    r.kind = Kind::kFieldText;
    r.index = n - op::kFieldText;
  } else if (n < op::kGroupTotal) {
    numberIn(data.variables, n - op::kVariable, "variables");
  } else if (n < op::kReportTotal) {
    numberIn(data.groupFieldTotals, n - op::kGroupTotal, "group field totals");
  } else if (n < op::kTextConstant) {
    numberIn(data.reportFieldTotals, n - op::kReportTotal, "report field totals");
  } else if (n < op::kNumericConstant) {
    r.kind = Kind::kTextConstant;
    r.text = &textAt(data.textConstants, n - op::kTextConstant);
  } else {
    numberIn(data.numericConstants, n - op::kNumericConstant, "numeric constants");
  }
  return r;
}

// A and B as the 16-bit integers "&" and "?" combine; overflow (6) outside that range.
int16_t toInteger(double value) {
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The
  // range is tested after rounding, so 32767.4 passes and 32767.5 overflows.
  const double whole = std::nearbyint(value);
  // Written as a negated "inside the range" so that a NaN, which fails both comparisons, is
  // refused too instead of reaching the cast.
  if (!(whole >= std::numeric_limits<int16_t>::min() &&
        whole <= std::numeric_limits<int16_t>::max()))
    throw Error(err::kOverflow, "overflow: " + std::to_string(value) + " is not a 16-bit integer");
  return static_cast<int16_t>(whole);
}

double truth(bool condition) {
  return condition ? kTrue : kFalse;
}

double compare(char operation, int order) {
  switch (operation) {
    case '~':
      return truth(order != 0);
    case '$':
      return truth(order >= 0);
    case '%':
      return truth(order <= 0);
    case '=':
      return truth(order == 0);
    case '<':
      return truth(order < 0);
    case '>':
      return truth(order > 0);
    // An operation that is none of the comparisons yields false, not an error.
    default:
      return kFalse;
  }
}

// A NaN on either side gives 0 and so counts as equal; evaluateStep() words its comparisons to
// agree with this.
int numericOrder(double a, double b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// An empty text is found at the start of any text but the empty one.
bool occursWithin(std::string_view needle, std::string_view haystack) {
  return !haystack.empty() && haystack.find(needle) != std::string_view::npos;
}

Resolved resolve(const PreparedOperand& operand, const FieldTextSource* fields,
                 const float* results) {
  using Kind = PreparedOperand::Kind;
  Resolved r;
  switch (operand.kind) {
    case Kind::kZero:
      return r;
    case Kind::kNumber:
      r.number = *operand.number;
      break;
    case Kind::kResult:
      r.number = results[operand.index];
      break;
    case Kind::kFieldText:
      r.isText = true;
      if (fields != nullptr) r.text = fields->fieldText(operand.index);
      // Texts return before the sign is applied, so a negative code has no effect on them.
      return r;
    case Kind::kTextConstant:
      r.isText = true;
      r.text = *operand.text;
      return r;
  }
  if (operand.negated) r.number = -r.number;
  return r;
}

// "+", "*" and "/" of two numbers; false for any other operation.
inline bool arithmetic(char operation, double a, double b, double& result) {
  switch (operation) {
    case '+':
      result = a + b;
      return true;
    case '*':
      result = a * b;
      return true;
    case '/':
      // Division by zero is defined as 0 here, so it neither fails nor puts an infinity into a
      // total. evaluateStep() has the same rule.
      result = b == 0 ? 0 : a / b;
      return true;
    default:
      return false;
  }
}

double apply(char operation, const Resolved& a, const Resolved& b) {
  double result = 0;
  // Arithmetic comes before any look at the operand types, so a text operand takes part as 0.
  if (arithmetic(operation, a.number, b.number, result)) return result;
  switch (operation) {
    case '&':
      return static_cast<int16_t>(toInteger(a.number) & toInteger(b.number));
    case '?':
      return static_cast<int16_t>(toInteger(a.number) | toInteger(b.number));
    case '#':
      // A is the text looked for and B the text searched. A numeric A has an empty text and is
      // therefore found in any B that is not empty.
      return truth(occursWithin(a.text, b.text));
    default:
      break;
  }
  // One text operand is enough for a text comparison. The numeric side then counts as an empty
  // text, so "5" compared with the number 5 is greater, not equal.
  if (a.isText || b.isText) {
    const int order = a.text.compare(b.text);
    return compare(operation, order < 0 ? -1 : (order > 0 ? 1 : 0));
  }
  return compare(operation, numericOrder(a.number, b.number));
}

// A result kept for later instructions: single precision, an overflow beyond its range.
[[noreturn]] void beyondSingle() {
  throw Error(err::kOverflow, "overflow: formula result beyond single precision");
}

inline float toSingle(double value) {
  // Only a finite value can overflow: 1e39 is refused, as single precision ends near 3.4e38, while
  // an infinity or NaN passes through.
  if (std::fabs(value) > std::numeric_limits<float>::max() && std::isfinite(value)) beyondSingle();
  return static_cast<float>(value);
}

template <typename T>
T& slotOf(std::vector<T>& list, int slot, std::string_view what) {
  if (slot < 0 || static_cast<size_t>(slot) >= list.size()) pastWhatExists(what, slot);
  return list[static_cast<size_t>(slot)];
}

}  // namespace

PreparedFormula::PreparedFormula(const CompiledFormula& formula, const FormulaData& data)
    : fields_(data.fields) {
  if (formula.instructions.size() > kMaxInstructions)
    throw Error(err::kSubscriptOutOfRange, "formula of more than 50 instructions");
  // Instructions count from 1, as the result codes do; code 0 means zero, so results[0] is never
  // used.
  size_t k = 1;
  for (const Instruction& instruction : formula.instructions) {
    instructions_.push_back({instruction.operation, prepareOperand(instruction.a, k, data),
                             prepareOperand(instruction.b, k, data)});
    // The flag makes isNeeded() keep a column that nothing shows, so that an operand outside 16
    // bits is still reported.
    if (instruction.operation == '&' || instruction.operation == '?') mayFail_ = true;
    ++k;
  }
  auto isNumber = [](const PreparedOperand& o) {
    return o.kind == PreparedOperand::Kind::kZero || o.kind == PreparedOperand::Kind::kNumber;
  };
  // Results need no test here: a single instruction has no earlier one to refer to. Texts are
  // excluded because they are read through resolve().
  oneNumericStep_ =
      instructions_.size() == 1 && isNumber(instructions_[0].a) && isNumber(instructions_[0].b);
  if (!oneNumericStep_) return;
  const PreparedInstruction& only = instructions_[0];
  // A zero operand points at kNoNumber, so the evaluators can read through both pointers without a
  // null test.
  auto numberRead = [](const PreparedOperand& o) {
    return o.kind == PreparedOperand::Kind::kZero ? &kNoNumber : o.number;
  };
  // The position of an operation is its Step number: "+" is 1, "/" is 3, ">" is 9. The blank fills
  // position 0, which the test below rejects, so this order and the Step enumeration must change
  // together. "&", "?" and "#" are not listed and get no evaluator of their own.
  static constexpr std::string_view kSteps = " +*/~$%=<>";
  const size_t step = kSteps.find(only.operation);
  if (step != std::string_view::npos && step > 0) {
    stepA_ = numberRead(only.a);
    stepB_ = numberRead(only.b);
    evaluator_ = evaluatorOf(static_cast<Step>(step),
                             only.a.kind == PreparedOperand::Kind::kNumber && only.a.negated,
                             only.b.kind == PreparedOperand::Kind::kNumber && only.b.negated);
  }
}

// One function per operation and pair of signs, so that nothing is left to decide while records
// are read. Results must equal those of evaluateSteps() for the same formula. Comparisons return
// at once, as -1 and 0 need no range check.
template <PreparedFormula::Step kStep, bool kNegatedA, bool kNegatedB>
double PreparedFormula::evaluateStep(const PreparedFormula& formula) {
  if constexpr (kStep == Step::kInstructions) return evaluateInstructions(formula);
  const double a = kNegatedA ? -*formula.stepA_ : *formula.stepA_;
  const double b = kNegatedB ? -*formula.stepB_ : *formula.stepB_;
  double value = 0;
  if constexpr (kStep == Step::kAdd) {
    value = a + b;
  } else if constexpr (kStep == Step::kMultiply) {
    value = a * b;
  } else if constexpr (kStep == Step::kDivide) {
    value = b == 0 ? 0 : a / b;
  } else if constexpr (kStep == Step::kDiffers) {
    // Not written as a != b, which would be true for a NaN where numericOrder() reports equality.
    return a < b || a > b ? -1 : 0;
  } else if constexpr (kStep == Step::kAtLeast) {
    return a < b ? 0 : -1;
  } else if constexpr (kStep == Step::kAtMost) {
    return a > b ? 0 : -1;
  } else if constexpr (kStep == Step::kEquals) {
    return a < b || a > b ? 0 : -1;
  } else if constexpr (kStep == Step::kBelow) {
    return a < b ? -1 : 0;
  } else {
    return a > b ? -1 : 0;
  }
  // A NaN or an infinity also takes this branch, but toSingle() lets it pass; only a finite value
  // beyond the range throws.
  if (!(std::fabs(value) <= std::numeric_limits<float>::max())) checkSingleRange(value);
  return numberTextValue(value);
}

// The evaluators by step and signs: index step * 4 + (A negated) * 2 + (B negated).
template <size_t... kIndex>
constexpr std::array<PreparedFormula::Evaluator, sizeof...(kIndex)> PreparedFormula::evaluators(
    std::index_sequence<kIndex...>) {
  // Index 13 is 3 * 4 + 1: division with only B negated. This decoding must mirror the index
  // evaluatorOf() computes.
  return {&evaluateStep<static_cast<Step>(kIndex / 4), (kIndex & 2) != 0, (kIndex & 1) != 0>...};
}

PreparedFormula::Evaluator PreparedFormula::evaluatorOf(Step step, bool negatedA, bool negatedB) {
  // The table's size is taken from kAbove, which must therefore remain the last Step.
  static constexpr auto kEvaluators =
      evaluators(std::make_index_sequence<4 * (static_cast<size_t>(Step::kAbove) + 1)>());
  return kEvaluators[4 * static_cast<size_t>(step) + (negatedA ? 2 : 0) + (negatedB ? 1 : 0)];
}

void PreparedFormula::checkSingleRange(double value) {
  // Called only for its exception; the rounded value is dropped.
  toSingle(value);
}

namespace {

// Only for zero and number operands, since any other kind has no number to point at;
// oneNumericStep_ guarantees that.
double numberOf(const PreparedOperand& operand) {
  if (operand.kind == PreparedOperand::Kind::kZero) return 0;
  return operand.negated ? -*operand.number : *operand.number;
}

}  // namespace

double PreparedFormula::evaluateSteps() const {
  if (oneNumericStep_) {  // most column formulas and conditions: one step, no results kept
    const PreparedInstruction& only = instructions_[0];
    Resolved a;
    Resolved b;
    a.number = numberOf(only.a);
    b.number = numberOf(only.b);
    const char operation = only.operation;
    double value = 0;
    if (!arithmetic(operation, a.number, b.number, value)) {
      // The three operations that are neither arithmetic nor comparisons go through apply(). With
      // two numbers "#" has only empty texts and gives 0.
      const bool comparison = operation != '&' && operation != '?' && operation != '#';
      value = comparison ? compare(operation, numericOrder(a.number, b.number))
                         : apply(operation, a, b);
    }
    toSingle(value);
    return numberTextValue(value);
  }
  // Left uninitialised, as an operand can only refer to a result of an earlier instruction, which
  // has been stored by then.
  std::array<float, kMaxInstructions + 1> results;  // filled as the instructions run
  double value = 0;
  size_t k = 1;
  for (const PreparedInstruction& instruction : instructions_) {
    const Resolved a = resolve(instruction.a, fields_, results.data());
    const Resolved b = resolve(instruction.b, fields_, results.data());
    value = apply(instruction.operation, a, b);
    // Later instructions read the value rounded to single precision, while the formula's own
    // result comes from the unrounded double of the last instruction.
    results[k++] = toSingle(value);
  }
  return numberTextValue(value);
}

double evaluateForTesting(const CompiledFormula& formula, const FormulaData& data) {
  return PreparedFormula(formula, data).evaluate();
}

Selection::Selection(bool everyRecord, const CompiledFormula& condition, const FormulaData& data)
    : everyRecord_(everyRecord) {
  // With every record selected the condition is not even bound, so a bad operand in it raises no
  // error.
  if (!everyRecord_) condition_ = PreparedFormula(condition, data);
}

ReportVariables::ReportVariables(std::span<const CompiledVariable> definitions, FormulaData data) {
  // The formulas are bound to this object's own values_, whatever list the caller passed, so one
  // variable can read another. They point into it and depend on it staying in place.
  data.variables = values_;
  // Definitions count from 0 and variables from 1: definitions[0] belongs to values_[1].
  for (size_t n = 1; n <= kCompiledVariables && n <= definitions.size(); ++n) {
    const CompiledVariable& definition = definitions[n - 1];
    if (definition.kind == CompiledVariable::Kind::kUnchanged) continue;
    defined_.push_back({n, definition.kind, PreparedFormula(definition.formula, data)});
  }
}

void ReportVariables::computeDefined(bool followsClosedGroup) {
  using Kind = CompiledVariable::Kind;
  // The order matters: a formula sees this record's value of the variables before it, but the
  // previous record's value of those after it.
  for (const Defined& definition : defined_) {
    const size_t n = definition.letter;
    switch (definition.kind) {
      case Kind::kUnchanged:
        break;
      case Kind::kPlain:
        values_[n] = definition.formula.evaluate();
        break;
      case Kind::kGroupRunning:
        // Cleared before adding, so the new group's first record counts: a sum of 30 followed by a
        // 5 in the next group becomes 5, not 35.
        if (followsClosedGroup) values_[n] = 0;
        values_[n] += definition.formula.evaluate();
        break;
      case Kind::kReportRunning:
        values_[n] += definition.formula.evaluate();
        break;
    }
  }
}

namespace {

bool isComputed(char kind) {
  return kind == 'N' || kind == 'D' || kind == 'P';
}

// A column that nothing shows or adds up is left alone: one not totalled in a summary
// report (a computed one that may fail is still computed).
bool isNeeded(const ColumnDefinition& column, bool templateHasTotals, bool textsPrinted) {
  const bool totalled = templateHasTotals && column.totalled;
  return textsPrinted || totalled || (column.kind != 'A' && column.formula.mayFail());
}

// The text and the number of one column of the current record.
double columnValue(const ColumnDefinition& column, const FieldTextSource* fields,
                   FormatValue& text) {
  if (column.kind == 'A') {
    const std::string_view stored =
        fields != nullptr ? fields->fieldText(column.field) : std::string_view();
    if (auto* kept = std::get_if<std::string>(&text))
      kept->assign(stored);  // the slot's text is reused record after record
    else
      text = std::string(stored);
    // The number is parsed only for a totalled column; for others the 0 is never added anywhere.
    return column.totalled ? leadingNumber(stored) : 0;
  }
  const double number = column.formula.evaluate();
  text = number;
  return number;
}

// One column with every slot it uses checked (error 9 for one past what exists).
void computeChecked(const ColumnDefinition& column, bool templateHasTotals,
                    const FieldTextSource* fields, ColumnValues& values) {
  // The slot is checked before the kind, so a column of a skipped kind is still refused when its
  // slot does not exist.
  FormatValue& text = slotOf(values.texts, column.formatSlot, "format slots");
  if (column.kind != 'A' && !isComputed(column.kind)) return;
  const double number = columnValue(column, fields, text);
  if (templateHasTotals && column.totalled) {
    slotOf(values.groupTotals, column.totalSlot, "total slots") += number;
    slotOf(values.reportTotals, column.totalSlot, "total slots") += number;
  }
}

// Like slotOf(), but reports a missing slot as null, which lets the binding put off the error
// until the column is computed.
template <typename T>
T* slotIn(std::vector<T>& list, int slot) {
  return slot >= 0 && static_cast<size_t>(slot) < list.size() ? &list[static_cast<size_t>(slot)]
                                                              : nullptr;
}

}  // namespace

void computeColumnsForTesting(std::span<const ColumnDefinition> columns, bool templateHasTotals,
                              bool textsPrinted, const FieldTextSource* fields,
                              ColumnValues& values) {
  for (const ColumnDefinition& column : columns) {
    if (isNeeded(column, templateHasTotals, textsPrinted))
      computeChecked(column, templateHasTotals, fields, values);
  }
}

namespace {

// The format slots each kind 'A' or computed column writes, with how many write each.
std::vector<int> writersBySlot(std::span<const ColumnDefinition> columns) {
  std::vector<int> writers;
  for (const ColumnDefinition& column : columns) {
    if (column.kind != 'A' && !isComputed(column.kind)) continue;
    if (column.formatSlot < 0) continue;
    const auto slot = static_cast<size_t>(column.formatSlot);
    if (writers.size() <= slot) writers.resize(slot + 1, 0);
    ++writers[slot];
  }
  return writers;
}

bool writtenOnlyBy(const std::vector<int>& writers, int slot) {
  return slot >= 0 && static_cast<size_t>(slot) < writers.size() &&
         writers[static_cast<size_t>(slot)] == 1;
}

}  // namespace

// For a kind 'A' and an 'N' column both on slot 2 and an 'A' column on slot 3, the writers are 0,
// 0, 2, 1 and the answer is slot 3. Slot 2 is left out because the record's field may not be what
// it finally holds.
std::vector<int> PreparedColumns::soleTextSlots(std::span<const ColumnDefinition> columns) {
  const std::vector<int> writers = writersBySlot(columns);
  std::vector<int> slots;
  for (const ColumnDefinition& column : columns)
    if (column.kind == 'A' && writtenOnlyBy(writers, column.formatSlot))
      slots.push_back(column.formatSlot);
  return slots;
}

bool PreparedColumns::holdsNumbersOnly(std::span<const ColumnDefinition> columns, int slot) {
  return std::none_of(columns.begin(), columns.end(), [&](const ColumnDefinition& column) {
    return column.kind == 'A' && column.formatSlot == slot;
  });
}

PreparedColumns::PreparedColumns(std::span<const ColumnDefinition> columns, bool templateHasTotals,
                                 bool textsPrinted, const FieldTextSource* fields,
                                 ColumnValues& values, std::span<const int> textsLeftInRecord)
    : templateHasTotals_(templateHasTotals), fields_(fields), values_(&values) {
  const std::vector<int> soleTexts = soleTextSlots(columns);
  // The caller's wish is met only for a slot with a single text writer; any other listed slot is
  // still filled as usual.
  auto leftInRecord = [&](int slot) {
    return std::find(textsLeftInRecord.begin(), textsLeftInRecord.end(), slot) !=
               textsLeftInRecord.end() &&
           std::find(soleTexts.begin(), soleTexts.end(), slot) != soleTexts.end();
  };
  for (const ColumnDefinition& column : columns) {
    if (!isNeeded(column, templateHasTotals, textsPrinted)) continue;
    Step step;
    step.column = &column;
    step.text = slotIn(values.texts, column.formatSlot);
    // A missing slot is remembered, not refused, so the error comes when the column's turn
    // arrives, as in computeColumnsForTesting().
    step.outside = step.text == nullptr;
    step.computed = isComputed(column.kind);
    if (!step.outside && column.kind != 'A' && !isComputed(column.kind)) continue;
    const bool totalled = templateHasTotals && column.totalled;
    if (totalled) {
      step.groupTotal = slotIn(values.groupTotals, column.totalSlot);
      step.reportTotal = slotIn(values.reportTotals, column.totalSlot);
      step.outside = step.outside || step.groupTotal == nullptr || step.reportTotal == nullptr;
    }
    // This stays null if the slot holds a text at binding time; computeOther() then replaces the
    // text with a number.
    if (!step.outside && step.computed && holdsNumbersOnly(columns, column.formatSlot))
      step.number = std::get_if<double>(step.text);
    if (!step.outside && column.kind == 'A' && leftInRecord(column.formatSlot)) {
      step.textKept = false;
      if (!totalled) continue;  // nothing left to do for it
    }
    steps_.push_back(step);
  }
}

// A step that is not a computed column written straight into its number: a text column,
// a slot that may hold a text, or one past what exists.
void PreparedColumns::computeOther(const Step& step) const {
  if (step.outside) {
    computeChecked(*step.column, templateHasTotals_, fields_, *values_);
    return;
  }
  double number = 0;
  if (step.computed) {
    number = step.column->formula.evaluate();
    // The kind of content is tested anew for each record, because a text column sharing the slot
    // may have put a text there since.
    if (double* kept = std::get_if<double>(step.text))
      *kept = number;
    else
      *step.text = number;
  } else if (step.textKept) {
    number = columnValue(*step.column, fields_, *step.text);
  } else {  // the caller reads the text from the record: only its number is wanted
    const ColumnDefinition& column = *step.column;
    number =
        leadingNumber(fields_ != nullptr ? fields_->fieldText(column.field) : std::string_view());
  }
  // One test covers both totals: a step with just one of them was marked outside and has already
  // returned.
  if (step.groupTotal != nullptr) {
    *step.groupTotal += number;
    *step.reportTotal += number;
  }
}

}  // namespace kps
