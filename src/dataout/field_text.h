#pragma once
// A field's value as an export writes it: numbers as the value the field holds (a single
// as the shortest decimal that reads back to the same single, 12.99 and not 12.9899997711;
// a double likewise as the shortest for a double), texts from code page 437 to UTF-8
// with the trailing spaces (and never-written zero bytes) cut.

#include <string>
#include <string_view>

#include "frame/record.h"
#include "frame/record_layout.h"

namespace kps::dataout {

// Appends the shortest decimal of the single `value` (a value the MBF single holds).
void appendSingle(std::string& out, double value);
// Appends the shortest decimal of the double `value`.
void appendDouble(std::string& out, double value);
// The value of the shortest decimal of a single, as a double (what a spreadsheet cell
// holds: 12.99, not the single's exact 12.98999977...).
double singleAsDecimal(double value);

// The text field's bytes without trailing spaces or zero bytes, as UTF-8.
void appendText(std::string& out, std::string_view stored);
std::string textOf(std::string_view stored);

// Appends field `view` of `record` (text as above, numbers by kind; N as its numeric
// value).
void appendField(std::string& out, RecordView record, const FieldView& view);

// True for a field written as a number (kinds N, I, S, D).
inline bool isNumberKind(char kind) {
  return kind != 'A';
}

}  // namespace kps::dataout
