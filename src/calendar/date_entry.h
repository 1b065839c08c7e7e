#pragma once
// The date-entry field of the interactive calendar programs: a prompt and a date shown as
// three fields (month, day, year, in the variant's order and with its separator), each
// read with the field-input service and checked by DateEntryRules.
//
// At (row, column) it shows the prompt, two spaces and the date; the first field starts
// right after the two spaces, the second 3 columns further and the year 6 columns further.
// An invalid entry shows "Invalid entry..." in the error box and asks the same field again
// (showing the text it keeps). In the variants that open the calendar viewer, "?" in any
// field calls `viewer` and then shows and asks the same field again; without a viewer the
// field is simply asked again.
//
// Which variant a program uses: the periods editor periodsDateEntryVariant() (day first
// when the context asks for it), the totals editor DateEntryVariant::kTotals.

#include <functional>
#include <string>
#include <string_view>

#include "calendar/date_entry_rules.h"
#include "frame/context.h"

namespace kps {

class Runtime;

struct DateEntryResult {
  std::string month;
  std::string day;
  std::string year;
  DateEntryEnd end = DateEntryEnd::kCompleted;

  bool exitKey() const { return end == DateEntryEnd::kExitKey; }
  bool back() const { return end == DateEntryEnd::kBack; }
  // The texts joined with "/" (in every variant) and read as numbers.
  std::string screenDate() const { return month + "/" + day + "/" + year; }
  DateParts date() const { return readScreenDate(screenDate()); }
};

struct DateEntryRequest {
  int row = 1;
  int column = 1;
  std::string prompt;
  std::string defaultDate;  // a screen date; characters 1-2, 4-5 and 7-10 are its texts
  DateEntryVariant variant = DateEntryVariant::kPeriods;
  std::function<void()> viewer;  // the calendar viewer, for "?"
};

DateEntryResult dateEntry(Runtime& runtime, const DateEntryRequest& request);

// The periods editor's variant: day first when character 5 of ModeFlags is "I".
DateEntryVariant periodsDateEntryVariant(const SharedContext& context);

}  // namespace kps
