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

const std::string& textAt(std::span<const std::string> list, int index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size())
    pastWhatExists("text constants", index);
  return list[static_cast<size_t>(index)];
}

// The operand of a signed code, by the range of its magnitude.
// `results` holds the results computed so far (index 0 unused); a later instruction's
// result is 0 until it is computed.
Resolved resolve(int code, const FormulaData& data, std::span<const float> results) {
  namespace op = operand;
  Resolved r;
  const int n = code < 0 ? -code : code;
  if (n == 0 || n >= op::kZeroFrom) return r;
  if (n >= op::kTextConstant && n < op::kNumericConstant) {
    r.isText = true;
    r.text = textAt(data.textConstants, n - op::kTextConstant);
    return r;
  }
  if (n >= op::kFieldText && n < op::kVariable) {
    r.isText = true;
    if (data.fields != nullptr) r.text = data.fields->fieldText(n - op::kFieldText);
    return r;
  }
  if (n <= op::kResultLast) {
    if (static_cast<size_t>(n) > kMaxInstructions) pastWhatExists("instruction results", n);
    if (static_cast<size_t>(n) < results.size()) r.number = results[static_cast<size_t>(n)];
  } else if (n < op::kFieldText) {
    r.number = numberAt(data.valueSlots, n - op::kValueSlot, "value slots");
  } else if (n < op::kGroupTotal) {
    r.number = numberAt(data.variables, n - op::kVariable, "variables");
  } else if (n < op::kReportTotal) {
    r.number = numberAt(data.groupFieldTotals, n - op::kGroupTotal, "group field totals");
  } else if (n < op::kTextConstant) {
    r.number = numberAt(data.reportFieldTotals, n - op::kReportTotal, "report field totals");
  } else {
    r.number = numberAt(data.numericConstants, n - op::kNumericConstant, "numeric constants");
  }
  if (code < 0) r.number = -r.number;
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

template <typename T>
T& slotOf(std::vector<T>& list, int slot, std::string_view what) {
  if (slot < 0 || static_cast<size_t>(slot) >= list.size()) pastWhatExists(what, slot);
  return list[static_cast<size_t>(slot)];
}

}  // namespace

double evaluate(const CompiledFormula& formula, const FormulaData& data) {
  if (formula.instructions.size() > kMaxInstructions)
    throw Error(err::kSubscriptOutOfRange, "formula of more than 50 instructions");
  std::array<float, kMaxInstructions + 1> results;  // filled as the instructions run
  double value = 0;
  size_t k = 1;
  for (const Instruction& instruction : formula.instructions) {
    const std::span<const float> done(results.data(), k);
    const Resolved a = resolve(instruction.a, data, done);
    const Resolved b = resolve(instruction.b, data, done);
    value = apply(instruction.operation, a, b);
    results[k++] = toSingle(value);
  }
  return value;
}

bool Selection::selects(const FormulaData& data) const {
  return everyRecord_ || roundToWhole(evaluate(condition_, data)) != 0;
}

ReportVariables::ReportVariables(std::span<const CompiledVariable> definitions) {
  for (size_t n = 1; n <= kCompiledVariables && n <= definitions.size(); ++n) {
    definitions_[n] = definitions[n - 1];
    if (definitions_[n].kind != CompiledVariable::Kind::kUnchanged) defined_.push_back(n);
  }
}

void ReportVariables::compute(const FormulaData& data, bool followsClosedGroup) {
  using Kind = CompiledVariable::Kind;
  for (const size_t n : defined_) {
    const CompiledVariable& definition = definitions_[n];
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
      const std::string_view stored =
          data.fields != nullptr ? data.fields->fieldText(column.field) : std::string_view();
      if (column.totalled) number = leadingNumber(stored);
      if (auto* kept = std::get_if<std::string>(&text))
        kept->assign(stored);  // the slot's text is reused record after record
      else
        text = std::string(stored);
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
