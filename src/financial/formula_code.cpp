#include "financial/formula_code.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kps {
namespace {

struct Operator {
  std::string_view typed;
  char glyph;
};

// In the order the encoding looks for them, round after round.
constexpr std::array<Operator, 9> kOperators = {{
    {"<>", '\xD8'},
    {"><", '\xD8'},
    {"<=", '\xF3'},
    {"=<", '\xF3'},
    {"=>", '\xF2'},
    {">=", '\xF2'},
    {" AND ", '\xEF'},
    {" OR ", '\xE9'},
    {" IN ", '\xF0'},
}};

constexpr char kEndMark = '~';
constexpr char kMask = 'x';

std::string framed(std::string_view text) {
  std::string field(text.substr(0, kFormulaWidth));
  field.resize(kFormulaWidth, ' ');
  return " " + field + kEndMark;
}

// Quoted text and everything in it becomes "x", so that no operator is found there. A
// quote without its partner masks as many characters as stand before it.
void maskQuotes(std::string& mask) {
  for (size_t open = mask.find('\''); open != std::string::npos; open = mask.find('\'')) {
    size_t close = mask.find('\'', open + 1);
    size_t end = close != std::string::npos ? close + 1 : std::min(mask.size(), open + open);
    std::fill(mask.begin() + static_cast<long>(open), mask.begin() + static_cast<long>(end), kMask);
  }
}

}  // namespace

bool parenthesesBalance(std::string_view text) {
  const std::string f = framed(text);
  size_t open = f.find('(');
  size_t close = f.find(')');
  while (open != std::string::npos && close != std::string::npos && close > open) {
    open = f.find('(', open + 1);
    close = f.find(')', close + 1);
  }
  return open == std::string::npos && close == std::string::npos;
}

std::optional<std::string> encodeFormula(std::string_view text) {
  if (!parenthesesBalance(text)) return std::nullopt;
  std::string code = framed(text);
  std::string mask = code + " ";
  maskQuotes(mask);
  std::vector<size_t> shifts;  // mask positions of the comparisons replaced so far
  // The place in the code of a mask position: one to the left per comparison before it.
  auto codePlace = [&](size_t maskPosition) {
    return maskPosition -
           static_cast<size_t>(std::count_if(shifts.begin(), shifts.end(),
                                             [&](size_t s) { return s < maskPosition; }));
  };
  for (bool found = true; found;) {
    found = false;
    for (const Operator& op : kOperators) {
      size_t at = mask.find(op.typed);
      if (at == std::string::npos) continue;
      found = true;
      size_t place = codePlace(at);
      if (op.typed.size() == 2) {
        code.replace(place, 2, 1, op.glyph);
        code += kEndMark;
        shifts.push_back(at);
      } else {
        code.replace(place, op.typed.size(),
                     std::string(1, op.glyph) + std::string(op.typed.size() - 1, ' '));
      }
      mask[at] = kMask;
    }
  }
  return code.substr(0, kFormulaWidth);
}

bool meansNoCondition(std::string_view totalIf) {
  return totalIf.find("NONE") != std::string_view::npos;
}

}  // namespace kps
