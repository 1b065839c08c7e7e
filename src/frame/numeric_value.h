#pragma once
// The numeric value of a text, as the programs take it from parameters, fields and files.

#include <string_view>

namespace kps {

// The text's leading number: leading spaces skipped, an optional sign, digits with at
// most one point and an exponent (E or D) when digits follow it; reading stops at the
// first character that cannot belong to a number (no number = 0). A number beyond the
// range of a double is infinite (or 0 when it is too small). The locale plays no part.
double leadingNumber(std::string_view text);

}  // namespace kps
