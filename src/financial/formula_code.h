#pragma once
// The check and encoding of an internal total's formula or TOTAL-IF condition, as the
// programs that evaluate internal totals read them.
//
// The text is taken as its full 50-character field and framed as " " + text + "~". Its
// parentheses must balance: the n-th "(" must stand before the n-th ")", and there must
// be as many of each (quotes do not protect them). Then every comparison and word
// operator outside quotes is replaced by its glyph (code page 437):
//   "<>" "><" -> D8h   "<=" "=<" -> F3h   "=>" ">=" -> F2h
//   " AND " -> EFh + 4 spaces   " OR " -> E9h + 3 spaces   " IN " -> F0h + 3 spaces
// Word operators keep their width; a two-character comparison becomes one character, the
// rest of the text moving left and one more "~" coming in at the end. The code is the
// first 50 characters of the result: the encoded text, spaces, and k - 1 characters "~"
// when k >= 2 comparisons were replaced.

#include <optional>
#include <string>
#include <string_view>

namespace kps {

inline constexpr size_t kFormulaWidth = 50;

// The framed text's parentheses balance.
bool parenthesesBalance(std::string_view text);

// The stored code of `text` (50 characters), or nothing when its parentheses do not
// balance.
std::optional<std::string> encodeFormula(std::string_view text);

// A TOTAL-IF condition that contains "NONE" anywhere stands for no condition.
inline constexpr std::string_view kNoConditionCode = "-1";
bool meansNoCondition(std::string_view totalIf);

}  // namespace kps
