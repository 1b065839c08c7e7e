#pragma once
// The report formulas: column values, the variables A-Z and the record selection, each
// held in the preprocessed template as a compiled formula, a flat text of instructions of
// 11 characters:
//
//   1      operation character
//   2-6    operand A: a code written as a decimal number (may be negative)
//   7-11   operand B: a code written the same way
//
// Operand codes (a negative code negates a number operand; the sign is ignored for texts):
//
//   0          the value 0
//   1-999      result of instruction (code) of the same formula
//   1000-1099  value slot (code - 1000) of the current record
//   1100-1199  text of field (code - 1100) of the current record, bytes as stored
//   1200-1299  variable (code - 1200), 1 = A ... 26 = Z
//   1300-1399  group field total of value slot (code - 1300)
//   1400-1499  report field total of value slot (code - 1400)
//   1500-1599  text constant (code - 1500)
//   1600-1699  numeric constant (code - 1600)
//   1700 up    the value 0
//
// Operations: "+" "*" "/" (0 when B is 0), "&" "?" (bitwise and/or of A and B rounded to
// 16-bit integers; a value outside that range is an overflow, error 6), and the
// comparisons "~" (differs) "$" (>=) "%" (<=) "=" "<" ">" and "#" (text of A occurs within
// the text of B); true is -1, false 0, any other operation gives 0. When either operand is
// a text the comparisons are made between the two texts byte by byte, a number counting
// as the empty text. Each instruction is computed in double precision and its result kept
// in single precision, the last one too. The formula's value is handed to its callers as
// the text of that last result (numberToText: up to 7 significant digits), and what they
// take is the text's numeric value (numberTextValue): a column prints it and adds it to its
// totals, a variable takes it, the selection rounds it. 0 for a formula without
// instructions.
//
// An operand that points past what exists (a result beyond the 50 an instruction list may
// hold, a slot, variable or constant beyond those the template gives) is refused with
// error 9 (subscript out of range) rather than read: a template that holds one is broken.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/output_format.h"
#include "reports/preprocessed_template.h"

namespace kps {

// The stored bytes of field n of the current record (empty for a field the data source
// does not have).
class FieldTextSource {
 public:
  virtual ~FieldTextSource() = default;
  virtual std::string_view fieldText(int field) const = 0;
};

// What formulas read. Each list is indexed by its number as the operand gives it (slot 1
// at index 1; index 0 is a harmless 0 or empty text), so its size is the count + 1.
struct FormulaData {
  std::span<const double> valueSlots;
  std::span<const double> groupFieldTotals;
  std::span<const double> reportFieldTotals;
  std::span<const double> variables;  // 27: index 1 = A ... 26 = Z
  std::span<const double> numericConstants;
  std::span<const std::string> textConstants;
  const FieldTextSource* fields = nullptr;
};

// An operand bound to the place it reads.
struct PreparedOperand {
  enum class Kind : uint8_t { kZero, kNumber, kResult, kFieldText, kTextConstant };
  Kind kind = Kind::kZero;
  bool negated = false;
  int index = 0;                      // kResult: the instruction; kFieldText: the field
  const double* number = nullptr;     // kNumber
  const std::string* text = nullptr;  // kTextConstant
};

struct PreparedInstruction {
  char operation = ' ';
  PreparedOperand a;
  PreparedOperand b;
};

// A compiled formula bound once to what it reads, so that a record costs no more than its
// instructions. The lists of `data` must stay where they are while it is used. An operand
// past what exists is refused here (error 9), before any record is read.
class PreparedFormula {
 public:
  PreparedFormula() = default;  // no instruction: the value 0
  PreparedFormula(const CompiledFormula& formula, const FormulaData& data);
  // The numeric value of the formula's text. The most common formulas (a column or
  // condition of one "+", "*", "/" or comparison on two numbers), evaluated several times
  // for each of millions of records, go straight to an evaluator of their own operation and
  // signs, chosen when the formula is bound.
  double evaluate() const { return evaluator_(*this); }
  // Whether evaluating it can raise an error ("&" or "?" outside the 16-bit range).
  bool mayFail() const { return mayFail_; }

 private:
  double evaluateSteps() const;
  // Overflow (6) for a finite value beyond single precision.
  static void checkSingleRange(double value);

  std::vector<PreparedInstruction> instructions_;
  const FieldTextSource* fields_ = nullptr;
  bool mayFail_ = false;
  bool oneNumericStep_ = false;  // a single instruction on two numbers
  // A single "+", "*", "/" or comparison on two numbers: its operation and the numbers it
  // reads (kInstructions for any other formula, which reads 0 and 0 here).
  enum class Step : uint8_t {
    kInstructions,
    kAdd,
    kMultiply,
    kDivide,
    kDiffers,
    kAtLeast,
    kAtMost,
    kEquals,
    kBelow,
    kAbove,
  };
  using Evaluator = double (*)(const PreparedFormula&);
  // One evaluator per operation and operand signs, so that a record's evaluation has no
  // choice left to make.
  template <Step kStep, bool kNegatedA, bool kNegatedB>
  static double evaluateStep(const PreparedFormula& formula);
  static double evaluateInstructions(const PreparedFormula& formula) {
    return formula.evaluateSteps();
  }
  static Evaluator evaluatorOf(Step step, bool negatedA, bool negatedB);
  template <size_t... kIndex>
  static constexpr std::array<Evaluator, sizeof...(kIndex)> evaluators(
      std::index_sequence<kIndex...>);

  static constexpr double kNoNumber = 0;
  Evaluator evaluator_ = &evaluateInstructions;
  const double* stepA_ = &kNoNumber;
  const double* stepB_ = &kNoNumber;
};

// A formula evaluated once, for tests of the instructions (the programs bind formulas once
// and evaluate them per record).
double evaluateForTesting(const CompiledFormula& formula, const FormulaData& data);

// The record selection: every record when the compiled condition contains "NONE"
// (`everyRecord`), else the records for which the condition's value rounded to a whole
// number is not 0.
class Selection {
 public:
  Selection(bool everyRecord, const CompiledFormula& condition, const FormulaData& data);
  bool selects() const {
    // The value rounded to a whole number (halves away from 0) is not 0; NaN counts as not 0.
    return everyRecord_ || !(std::fabs(condition_.evaluate()) < 0.5);
  }

 private:
  bool everyRecord_ = false;
  PreparedFormula condition_;
};

// The variables A-Z, computed in letter order for each selected record: a plain
// definition gives the variable its formula's value, a running total adds the value to
// the variable, a group running total after setting it to 0 for the first record after a
// closed group; an unchanged variable keeps its value.
class ReportVariables {
 public:
  // Variables A-Z (index 0 = A); their formulas read `data`, with the variables these.
  ReportVariables(std::span<const CompiledVariable> definitions, FormulaData data);
  ReportVariables(const ReportVariables&) = delete;
  ReportVariables& operator=(const ReportVariables&) = delete;

  // The 27 values (index 0 unused), for FormulaData::variables.
  std::span<const double> values() const { return values_; }
  double value(int letter) const { return values_[static_cast<size_t>(letter)]; }
  void compute(bool followsClosedGroup) {
    if (!defined_.empty()) computeDefined(followsClosedGroup);
  }

 private:
  struct Defined {
    size_t letter;
    CompiledVariable::Kind kind;
    PreparedFormula formula;
  };
  void computeDefined(bool followsClosedGroup);

  std::array<double, kCompiledVariables + 1> values_{};
  std::vector<Defined> defined_;  // the letters that change, in letter order
};

// One column of the print line as the templates define it.
struct ColumnDefinition {
  char kind = ' ';          // 'A' a stored text field, 'N' 'D' 'P' computed, other: skipped
  int field = 0;            // the field a kind 'A' column shows
  bool totalled = false;    // its value goes into the group and report column totals
  int formatSlot = 0;       // where its text is kept (0: no slot)
  int totalSlot = 0;        // its total (0: no slot)
  PreparedFormula formula;  // kinds 'N', 'D', 'P'
};

// The column texts of the current record (by format slot) and the column totals (by
// total slot), each sized count + 1.
struct ColumnValues {
  std::vector<FormatValue> texts;
  std::vector<double> groupTotals;
  std::vector<double> reportTotals;
};

// Computes columns A-Z for the current record: a kind 'A' column takes its field's text,
// a computed column its formula's value (the number its text stands for); with total
// slots in the template, a totalled column's numeric value is added to its total slot in
// both totals. Without `textsPrinted` (a summary report) a column that is not totalled is
// left alone, as nothing shows it (a computed one that may fail is still computed). For
// tests: the programs use PreparedColumns, bound once, which must compute the same.
void computeColumnsForTesting(std::span<const ColumnDefinition> columns, bool templateHasTotals,
                              bool textsPrinted, const FieldTextSource* fields,
                              ColumnValues& values);

// computeColumnsForTesting() bound once to its columns and slots, for a loop over many records: the
// columns nothing needs are left out and every slot is found once. `columns` and the lists
// of `values` must stay where they are (their sizes too) while it is used. The format
// slots in `textsLeftInRecord` are read by the caller from the current record's field
// itself: a kind 'A' column writing one of them (as the only column that writes it) only
// adds to its totals, and its text is not copied into the slot.
class PreparedColumns {
 public:
  PreparedColumns() = default;
  PreparedColumns(std::span<const ColumnDefinition> columns, bool templateHasTotals,
                  bool textsPrinted, const FieldTextSource* fields, ColumnValues& values,
                  std::span<const int> textsLeftInRecord = {});
  // The format slots whose only writer is a kind 'A' column: those the caller may read
  // from the record instead (textsLeftInRecord).
  static std::vector<int> soleTextSlots(std::span<const ColumnDefinition> columns);
  // Whether no kind 'A' column writes format slot `slot`: a slot that holds a number from
  // the start keeps holding one.
  static bool holdsNumbersOnly(std::span<const ColumnDefinition> columns, int slot);

  // Inline: a report computes its columns for each of millions of records. A computed
  // column whose slot only ever holds a number is written straight into the number.
  void compute() const {
    for (const Step& step : steps_) {
      if (step.number == nullptr) {
        computeOther(step);
        continue;
      }
      const double number = step.column->formula.evaluate();
      *step.number = number;
      if (step.groupTotal != nullptr) {
        *step.groupTotal += number;
        *step.reportTotal += number;
      }
    }
  }

 private:
  struct Step {
    const ColumnDefinition* column = nullptr;
    double* number = nullptr;  // a computed column's slot that holds only numbers
    FormatValue* text = nullptr;
    double* groupTotal = nullptr;  // both null: not totalled
    double* reportTotal = nullptr;
    bool outside = false;   // a slot past what exists: computed the checked way, which refuses it
    bool computed = false;  // kind N, D or P
    bool textKept = true;   // kind A: the text goes into its slot
  };
  void computeOther(const Step& step) const;

  std::vector<Step> steps_;
  bool templateHasTotals_ = false;
  const FieldTextSource* fields_ = nullptr;
  ColumnValues* values_ = nullptr;
};

}  // namespace kps
