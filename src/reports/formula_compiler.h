#pragma once
// The report formula language: what a template author writes in a column formula (H
// positions 10-49), a variable definition (I positions 3-47) and the selection (C
// positions 2-51), and its compilation into the instruction form of the preprocessed
// template (reports/preprocessed_template.h).
//
//   condition  := and { OR and }
//   and        := not { AND not }
//   not        := NOT not | comparison
//   comparison := sum [ ( = | <> | < | > | <= | >= | CONTAINS ) sum ]
//   sum        := product { ( + | - ) product }
//   product    := unary { ( * | / ) unary }
//   unary      := - unary | primary
//   primary    := number | "text" | field | variable | TOTAL(field) | GROUP(field)
//                 | ( condition )
//   field      := F1 ... F99 | a field name of the data source (QUANTITY, NAME, ...)
//   variable   := A ... Z
//
// Words are read without regard to letter case. A field of kind A is a text: it may only
// be compared (with a text, or tested with CONTAINS); every other field is a number. A
// text compared with a text field is padded with spaces to the field's width, as the
// field is stored. AND, OR and NOT join conditions (comparisons or other joins); a
// condition is also a number (-1 true, 0 false) in arithmetic.
//
// Compilation: each operation is one instruction (operation character, operand A, operand
// B), in evaluation order; a - b is "+" with b's code negated, -x negates x's code, x
// CONTAINS y is "#" with y first, NOT x is "=" x, 0. A formula that is a single operand is
// "+" operand, 0. Constants are numbered across the whole template in the order the
// compiler meets them, each value once.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/record_layout.h"

namespace kps {

// A mistake in a formula: what is wrong and where (offset from the formula's first
// character).
class FormulaError : public std::runtime_error {
 public:
  FormulaError(size_t offset, const std::string& message)
      : std::runtime_error(message), offset_(offset) {}
  size_t offset() const { return offset_; }

 private:
  size_t offset_;
};

// A parsed formula, ready to be compiled once the fields' value slots are known.
struct FormulaNode;
using FormulaTree = std::shared_ptr<const FormulaNode>;

// The data source a formula reads: its layout, its field names and how messages name it
// ("the sales item source").
struct FormulaSource {
  const Layout* layout = nullptr;
  std::string description;
  std::map<std::string, int> names;  // upper-case name -> field number
};

// The source's layout and field names.
FormulaSource formulaSourceFor(int dataSource);

// What a formula uses, gathered while parsing.
struct FormulaUses {
  std::vector<int> numericFields;  // read as numbers (need a value slot)
  std::vector<int> textFields;     // read as stored bytes
  std::vector<int> variables;      // 1-26
  // Every variable read, with where (offset in its formula): (variable, offset).
  std::vector<std::pair<int, size_t>> variableReads;
  bool reportTotals = false;
  bool groupTotals = false;
};

// Parses `text` (the author's formula; trailing spaces are ignored). Throws FormulaError.
FormulaTree parseFormula(std::string_view text, const FormulaSource& source, FormulaUses& uses);

// The constants of a template, shared by all its formulas.
class FormulaConstants {
 public:
  // The constant's number (from 1); nullopt when the 50 of its kind are taken.
  std::optional<int> number(double value);
  std::optional<int> text(const std::string& value);
  const std::vector<double>& numbers() const { return numbers_; }
  const std::vector<std::string>& texts() const { return texts_; }

 private:
  std::vector<double> numbers_;
  std::vector<std::string> texts_;
};

// Compiles a parsed formula. `slotOf` gives a numeric field's value slot (1-26). Throws
// FormulaError (too many instructions or constants).
std::string compileFormula(const FormulaTree& tree, const std::function<int(int)>& slotOf,
                           FormulaConstants& constants);

// A numeric constant as the preprocessed template writes it: the shortest text that reads
// back as the same double ("100", "0.5", "-2.25").
std::string constantText(double value);

}  // namespace kps
