#pragma once
// A field's value as an export writes it: numbers as the value the field holds (a single
// as the shortest decimal that reads back to the same single, 12.99 and not 12.9899997711;
// a double likewise as the shortest for a double), texts from code page 437 to UTF-8
// with the trailing spaces (and never-written zero bytes) cut.
//
// The writers put their characters at a cursor and return its new place; the caller
// makes room for the most a field can take (maxFieldChars()).

#include <string>
#include <string_view>

#include "frame/record.h"
#include "frame/record_layout.h"

namespace kps::dataout {

// The most characters a number takes, and a text field of `width` bytes in CSV (every
// byte three bytes of UTF-8, or a doubled quote, and the two quotes around it).
inline constexpr size_t kMaxNumberChars = 32;
inline constexpr size_t maxFieldChars(const FieldView& view) {
  return view.kind == 'A' ? 3 * view.size + 2 : kMaxNumberChars;
}

// The shortest decimal of the single `value` (a value the MBF single holds).
char* writeSingle(char* out, double value);
// The shortest decimal of the double `value`.
char* writeDouble(char* out, double value);
// A text field's bytes, trailing blanks cut, as UTF-8; for CSV (`quoted`) between double
// quotes with its quotes doubled when it holds a comma or a quote. (Code page 437 has
// glyphs for CR and LF: no line end ever comes out of a text.)
char* writeText(char* out, std::string_view stored, bool forCsv);
// Field `view` of `record`: text as above, numbers by kind (N as its numeric value).
char* writeField(char* out, RecordView record, const FieldView& view, bool forCsv);

void appendSingle(std::string& out, double value);
// The value of the shortest decimal of a single, as a double (what a spreadsheet cell
// holds: 12.99, not the single's exact 12.98999977...).
double singleAsDecimal(double value);
// The text field's bytes without trailing spaces or zero bytes, as UTF-8.
std::string textOf(std::string_view stored);

}  // namespace kps::dataout
