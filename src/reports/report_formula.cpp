#include "reports/report_formula.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "frame/numeric_value.h"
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

[[noreturn]] void pastWhatExists(std::string_view what, int index) {
  throw Error(err::kSubscriptOutOfRange,
              "formula operand past the " + std::string(what) + ": " + std::to_string(index));
}

double numberAt(std::span<const double> list, int index, std::string_view what) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) pastWhatExists(what, index);
  return list[static_cast<size_t>(index)];
}

Resolved resolve(const Operand& operand, const FormulaData& data, std::span<const float> results) {
  Resolved r;
  switch (operand.source) {
    case OperandSource::kZero:
      break;
    case OperandSource::kResult:
      if (static_cast<size_t>(operand.index) > kMaxFormulaInstructions)
        pastWhatExists("instruction results", operand.index);
      r.number = results[static_cast<size_t>(operand.index)];
      break;
    case OperandSource::kValueSlot:
      r.number = numberAt(data.valueSlots, operand.index, "value slots");
      break;
    case OperandSource::kVariable:
      r.number = numberAt(data.variables, operand.index, "variables");
      break;
    case OperandSource::kGroupFieldTotal:
      r.number = numberAt(data.groupFieldTotals, operand.index, "group field totals");
      break;
    case OperandSource::kReportFieldTotal:
      r.number = numberAt(data.reportFieldTotals, operand.index, "report field totals");
      break;
    case OperandSource::kNumericConstant:
      r.number = numberAt(data.numericConstants, operand.index, "numeric constants");
      break;
    case OperandSource::kFieldText:
      r.isText = true;
      if (data.fields != nullptr) r.text = data.fields->fieldText(operand.index);
      return r;
    case OperandSource::kTextConstant:
      if (static_cast<size_t>(operand.index) >= data.textConstants.size())
        pastWhatExists("text constants", operand.index);
      r.isText = true;
      r.text = data.textConstants[static_cast<size_t>(operand.index)];
      return r;
  }
  if (operand.negated) r.number = -r.number;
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
    default:
      return kFalse;
  }
}

int numericOrder(double a, double b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// An empty text is found at the start of any text but the empty one.
bool occursWithin(std::string_view needle, std::string_view haystack) {
  return !haystack.empty() && haystack.find(needle) != std::string_view::npos;
}

double apply(char operation, const Resolved& a, const Resolved& b) {
  switch (operation) {
    case '+':
      return a.number + b.number;
    case '*':
      return a.number * b.number;
    case '/':
      return b.number == 0 ? 0 : a.number / b.number;
    case '&':
      return static_cast<int16_t>(toInteger(a.number) & toInteger(b.number));
    case '?':
      return static_cast<int16_t>(toInteger(a.number) | toInteger(b.number));
    case '#':
      return truth(occursWithin(a.text, b.text));
    default:
      break;
  }
  if (a.isText || b.isText) {
    const int order = a.text.compare(b.text);
    return compare(operation, order < 0 ? -1 : (order > 0 ? 1 : 0));
  }
  return compare(operation, numericOrder(a.number, b.number));
}

// A result kept for later instructions: single precision, an overflow beyond its range.
float toSingle(double value) {
  if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
    throw Error(err::kOverflow, "overflow: formula result beyond single precision");
  return static_cast<float>(value);
}

bool containsRun(std::string_view text, size_t& at) {
  at = text.find("RUN");
  return at != std::string_view::npos;
}

template <typename T>
T& slotOf(std::vector<T>& list, int slot, std::string_view what) {
  if (slot < 0 || static_cast<size_t>(slot) >= list.size()) pastWhatExists(what, slot);
  return list[static_cast<size_t>(slot)];
}

}  // namespace

Operand decodeOperand(std::string_view code) {
  const double value = leadingNumber(code);
  Operand operand;
  if (!std::isfinite(value)) return operand;
  operand.negated = value < 0;
  const double magnitude = std::nearbyint(std::fabs(value));
  if (magnitude > 1699) return operand;
  const int n = static_cast<int>(magnitude);
  struct Range {
    int first;
    OperandSource source;
  };
  static constexpr Range kRanges[] = {
      {1600, OperandSource::kNumericConstant},  {1500, OperandSource::kTextConstant},
      {1400, OperandSource::kReportFieldTotal}, {1300, OperandSource::kGroupFieldTotal},
      {1200, OperandSource::kVariable},         {1100, OperandSource::kFieldText},
      {1000, OperandSource::kValueSlot},        {1, OperandSource::kResult},
  };
  for (const Range& range : kRanges) {
    if (n < range.first) continue;
    operand.source = range.source;
    operand.index = range.source == OperandSource::kResult ? n : n - range.first;
    break;
  }
  return operand;
}

Formula parseFormula(std::string_view compiled) {
  Formula formula;
  const size_t count = compiled.size() / kFormulaInstructionLength;
  if (count > kMaxFormulaInstructions)
    throw Error(err::kSubscriptOutOfRange,
                "formula of " + std::to_string(count) + " instructions (at most 50)");
  formula.instructions.reserve(count);
  for (size_t k = 0; k < count; ++k) {
    const std::string_view text = compiled.substr(k * kFormulaInstructionLength, kFormulaInstructionLength);
    formula.instructions.push_back(
        {text[0], decodeOperand(text.substr(1, 5)), decodeOperand(text.substr(6, 5))});
  }
  return formula;
}

double evaluate(const Formula& formula, const FormulaData& data) {
  std::array<float, kMaxFormulaInstructions + 1> results{};
  double value = 0;
  size_t k = 1;
  for (const FormulaInstruction& instruction : formula.instructions) {
    const Resolved a = resolve(instruction.a, data, results);
    const Resolved b = resolve(instruction.b, data, results);
    value = apply(instruction.operation, a, b);
    results[k++] = toSingle(value);
  }
  return value;
}

Selection::Selection(std::string_view compiled)
    : everyRecord_(compiled.find("NONE") != std::string_view::npos) {
  if (!everyRecord_) condition_ = parseFormula(compiled);
}

bool Selection::selects(const FormulaData& data) const {
  return everyRecord_ || roundToWhole(evaluate(condition_, data)) != 0;
}

ReportVariables::ReportVariables(std::span<const std::string> compiledDefinitions) {
  for (size_t n = 1; n <= kVariableCount && n <= compiledDefinitions.size(); ++n) {
    const std::string_view text = compiledDefinitions[n - 1];
    Definition& definition = definitions_[n];
    if (text.size() < 3) continue;
    size_t run = 0;
    if (containsRun(text, run)) {
      definition.kind =
          text.find("RUNG") != std::string_view::npos ? Kind::kGroupRunning : Kind::kReportRunning;
      definition.formula = parseFormula(run + 4 < text.size() ? text.substr(run + 4) : "");
    } else {
      definition.kind = Kind::kPlain;
      definition.formula = parseFormula(text);
    }
  }
}

void ReportVariables::compute(const FormulaData& data, bool followsClosedGroup) {
  for (size_t n = 1; n <= kVariableCount; ++n) {
    const Definition& definition = definitions_[n];
    switch (definition.kind) {
      case Kind::kUnchanged:
        break;
      case Kind::kPlain:
        values_[n] = evaluate(definition.formula, data);
        break;
      case Kind::kGroupRunning:
        if (followsClosedGroup) values_[n] = 0;
        values_[n] += evaluate(definition.formula, data);
        break;
      case Kind::kReportRunning:
        values_[n] += evaluate(definition.formula, data);
        break;
    }
  }
}

void computeColumns(std::span<const ColumnDefinition> columns, bool templateHasTotals,
                    const FormulaData& data, ColumnValues& values) {
  for (const ColumnDefinition& column : columns) {
    double number = 0;
    FormatValue& text = slotOf(values.texts, column.formatSlot, "format slots");
    if (column.kind == 'A') {
      std::string stored(data.fields != nullptr ? data.fields->fieldText(column.field) : "");
      number = leadingNumber(stored);
      text = std::move(stored);
    } else if (column.kind == 'N' || column.kind == 'D' || column.kind == 'P') {
      number = evaluate(column.formula, data);
      text = number;
    } else {
      continue;
    }
    if (templateHasTotals && column.totalled) {
      slotOf(values.groupTotals, column.totalSlot, "total slots") += number;
      slotOf(values.reportTotals, column.totalSlot, "total slots") += number;
    }
  }
}

}  // namespace kps
