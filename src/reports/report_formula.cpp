#include "reports/report_formula.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "frame/output_format.h"
#include "platform/error.h"

namespace kps {
namespace {

constexpr double kTrue = -1;
constexpr double kFalse = 0;

// What an operand stands for in one instruction.
struct Resolved {
  double number = 0;
  std::string_view text;
  bool isText = false;
};

const std::string& textAt(std::span<const std::string> list, int index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size())
    refusePastWhatExists("text constants", index);
  return list[static_cast<size_t>(index)];
}

// The operand of a signed code, by the range of its magnitude, bound to the place it
// reads. Any place past what exists is refused here, once.
PreparedOperand prepareOperand(int code, size_t instruction, const FormulaData& data) {
  namespace op = operand;
  using Kind = PreparedOperand::Kind;
  PreparedOperand r;
  const int n = code < 0 ? -code : code;
  r.negated = code < 0;
  auto numberIn = [&](std::span<const double> list, int index, std::string_view what) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) refusePastWhatExists(what, index);
    r.kind = Kind::kNumber;
    r.number = &list[static_cast<size_t>(index)];
  };
  if (n == 0 || n >= op::kZeroFrom) {
    r.kind = Kind::kZero;
  } else if (n <= op::kResultLast) {
    if (static_cast<size_t>(n) > kMaxInstructions) refusePastWhatExists("instruction results", n);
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
  const double whole = std::nearbyint(value);
  if (!(whole >= std::numeric_limits<int16_t>::min() &&
        whole <= std::numeric_limits<int16_t>::max()))
    throw Error(err::kOverflow, "overflow: " + std::to_string(value) + " is not a 16-bit integer");
  return static_cast<int16_t>(whole);
}

// The comparisons' truth table: bit 0 set when the comparison holds for A before B,
// bit 1 for A the same as B, bit 2 for A after B. 0 for an operation that is no
// comparison, which is therefore false whatever the order.
constexpr uint8_t truthByOrder(char operation) {
  switch (operation) {
    case '~':
      return 0b101;
    case '$':
      return 0b110;
    case '%':
      return 0b011;
    case '=':
      return 0b010;
    case '<':
      return 0b001;
    case '>':
      return 0b100;
    default:
      return 0;
  }
}

// Where an order falls in the truth table: 0 before, 1 the same, 2 after. Two numbers
// of which one is NaN count as the same.
inline int placeOf(double a, double b) {
  return a < b ? 0 : (a > b ? 2 : 1);
}
inline int placeOf(int order) {
  return order < 0 ? 0 : (order > 0 ? 2 : 1);
}

inline double truth(bool condition) {
  return condition ? kTrue : kFalse;
}

inline double byTruth(uint8_t truthTable, int place) {
  return truth(((truthTable >> place) & 1) != 0);
}

// An empty text is found at the start of any text but the empty one.
bool occursWithin(std::string_view needle, std::string_view haystack) {
  return !haystack.empty() && haystack.find(needle) != std::string_view::npos;
}

// An instruction on two numbers: the arithmetic, "&" and "?", and the comparisons by their
// truth table ("#" of two numbers looks for the empty text in the empty text: false).
// Written once for every way a formula is evaluated; with a constant operation the
// choice folds away.
inline double numericStep(char operation, uint8_t truthTable, double a, double b) {
  switch (operation) {
    case '+':
      return a + b;
    case '*':
      return a * b;
    case '/':
      return b == 0 ? 0 : a / b;
    case '&':
      return static_cast<int16_t>(toInteger(a) & toInteger(b));
    case '?':
      return static_cast<int16_t>(toInteger(a) | toInteger(b));
    default:
      return byTruth(truthTable, placeOf(a, b));
  }
}

inline double numberAt(const PreparedOperand& operand) {
  return operand.negated ? -*operand.number : *operand.number;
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
      return r;
    case Kind::kTextConstant:
      r.isText = true;
      r.text = *operand.text;
      return r;
  }
  if (operand.negated) r.number = -r.number;
  return r;
}

// An instruction of which an operand is a result or a text. A text counts as the number
// 0 in arithmetic, a number as the empty text in a comparison with a text.
double step(const PreparedInstruction& instruction, const Resolved& a, const Resolved& b) {
  const char operation = instruction.operation;
  if (!a.isText && !b.isText) return numericStep(operation, instruction.truth, a.number, b.number);
  switch (operation) {
    case '+':
    case '*':
    case '/':
    case '&':
    case '?':
      return numericStep(operation, instruction.truth, a.number, b.number);
    case '#':
      return truth(occursWithin(a.text, b.text));
    default:
      return byTruth(instruction.truth, placeOf(a.text.compare(b.text)));
  }
}

// A result kept for later instructions: single precision, an overflow beyond its range.
[[noreturn]] void beyondSingle() {
  throw Error(err::kOverflow, "overflow: formula result beyond single precision");
}

inline float toSingle(double value) {
  if (!(std::fabs(value) <= std::numeric_limits<float>::max()) && std::isfinite(value))
    beyondSingle();
  return static_cast<float>(value);
}

constexpr bool mayFailOperation(char operation) {
  return operation == '&' || operation == '?';
}

// What a formula hands on of its last instruction's value: the number its text stands
// for. A comparison's -1 or 0, and the 16-bit integers of "&" and "?", are their own
// texts' values.
inline double formulaValue(double value, bool wholeResult) {
  return wholeResult ? value : numberTextValue(value);
}

// The operations whose formulas of one instruction on two numbers have an evaluator of
// their own ("&" and "?", which may fail and are rare, take the instructions' way).
constexpr std::string_view kOneStepOperations = "+*/~$%=<>";

}  // namespace

void refusePastWhatExists(std::string_view what, int index) {
  throw Error(err::kSubscriptOutOfRange,
              "formula operand past the " + std::string(what) + ": " + std::to_string(index));
}

PreparedFormula::PreparedFormula(const CompiledFormula& formula, const FormulaData& data)
    : fields_(data.fields) {
  if (formula.instructions.size() > kMaxInstructions)
    throw Error(err::kSubscriptOutOfRange, "formula of more than 50 instructions");
  static constexpr double kZeroNumber = 0;
  auto boundNumber = [](PreparedOperand& operand) {
    switch (operand.kind) {
      case PreparedOperand::Kind::kZero:  // 0, never -0
        operand.number = &kZeroNumber;
        operand.negated = false;
        return true;
      case PreparedOperand::Kind::kNumber:
        return true;
      default:
        return false;
    }
  };
  size_t k = 1;
  for (const Instruction& instruction : formula.instructions) {
    PreparedInstruction prepared{instruction.operation, truthByOrder(instruction.operation), false,
                                 prepareOperand(instruction.a, k, data),
                                 prepareOperand(instruction.b, k, data)};
    const bool numberA = boundNumber(prepared.a);
    const bool numberB = boundNumber(prepared.b);
    prepared.numeric = numberA && numberB;
    instructions_.push_back(prepared);
    if (mayFailOperation(instruction.operation)) mayFail_ = true;
    ++k;
  }
  wholeResult_ = !instructions_.empty() && (instructions_.back().truth != 0 ||
                                            mayFailOperation(instructions_.back().operation));
  evaluator_ = evaluatorOf(*this);
  if (evaluator_ != &evaluateInstructions) {
    oneA_ = instructions_[0].a.number;
    oneB_ = instructions_[0].b.number;
  }
}

double PreparedFormula::evaluateInstructions(const PreparedFormula& formula) {
  std::array<float, kMaxInstructions + 1> results;  // filled as the instructions run
  double value = 0;
  size_t k = 1;
  for (const PreparedInstruction& instruction : formula.instructions_) {
    value = instruction.numeric
                ? numericStep(instruction.operation, instruction.truth, numberAt(instruction.a),
                              numberAt(instruction.b))
                : step(instruction, resolve(instruction.a, formula.fields_, results.data()),
                       resolve(instruction.b, formula.fields_, results.data()));
    results[k++] = toSingle(value);
  }
  return formulaValue(value, formula.wholeResult_);
}

// The same steps for a formula of one instruction on two numbers, with its operation and
// signs fixed: no loop, no result kept, no choice left for a record to make.
template <size_t kOperation, bool kNegatedA, bool kNegatedB>
double PreparedFormula::evaluateOneStep(const PreparedFormula& formula) {
  constexpr char kCode = kOneStepOperations[kOperation];
  const double a = kNegatedA ? -*formula.oneA_ : *formula.oneA_;
  const double b = kNegatedB ? -*formula.oneB_ : *formula.oneB_;
  const double value = numericStep(kCode, truthByOrder(kCode), a, b);
  toSingle(value);
  return formulaValue(value, truthByOrder(kCode) != 0);
}

// The evaluators of one step by operation and signs: index operation * 4 + (A negated) * 2
// + (B negated).
template <size_t... kIndex>
constexpr std::array<PreparedFormula::Evaluator, sizeof...(kIndex)>
PreparedFormula::oneStepEvaluators(std::index_sequence<kIndex...>) {
  return {&evaluateOneStep<kIndex / 4, (kIndex & 2) != 0, (kIndex & 1) != 0>...};
}

PreparedFormula::Evaluator PreparedFormula::evaluatorOf(const PreparedFormula& formula) {
  if (formula.instructions_.size() != 1 || !formula.instructions_[0].numeric)
    return &evaluateInstructions;
  const PreparedInstruction& only = formula.instructions_[0];
  const size_t operation = kOneStepOperations.find(only.operation);
  if (operation == std::string_view::npos) return &evaluateInstructions;
  static constexpr auto kEvaluators =
      oneStepEvaluators(std::make_index_sequence<4 * kOneStepOperations.size()>());
  return kEvaluators[4 * operation + (only.a.negated ? 2 : 0) + (only.b.negated ? 1 : 0)];
}

double evaluateForTesting(const CompiledFormula& formula, const FormulaData& data) {
  return PreparedFormula(formula, data).evaluate();
}

Selection::Selection(bool everyRecord, const CompiledFormula& condition, const FormulaData& data)
    : everyRecord_(everyRecord) {
  if (!everyRecord_) condition_ = PreparedFormula(condition, data);
}

ReportVariables::ReportVariables(std::span<const CompiledVariable> definitions, FormulaData data) {
  data.variables = values_;
  for (size_t n = 1; n <= kCompiledVariables && n <= definitions.size(); ++n) {
    const CompiledVariable& definition = definitions[n - 1];
    if (definition.kind == CompiledVariable::Kind::kUnchanged) continue;
    defined_.push_back({n, definition.kind, PreparedFormula(definition.formula, data)});
  }
}

void ReportVariables::computeDefined(bool followsClosedGroup) {
  using Kind = CompiledVariable::Kind;
  for (const Defined& definition : defined_) {
    const size_t n = definition.letter;
    switch (definition.kind) {
      case Kind::kUnchanged:
        break;
      case Kind::kPlain:
        values_[n] = definition.formula.evaluate();
        break;
      case Kind::kGroupRunning:
        if (followsClosedGroup) values_[n] = 0;
        values_[n] += definition.formula.evaluate();
        break;
      case Kind::kReportRunning:
        values_[n] += definition.formula.evaluate();
        break;
    }
  }
}

}  // namespace kps
