#pragma once
// The rules of the date-entry field without its screen and keyboard: which of the three
// fields (month, day, year) is asked, what an entry typed into it does to the date's
// texts, and when the entry ends. The screen part shows shownDate(), asks field() through
// the field-input service, hands what came back to take() and does what the returned step
// says, until the step is kDone.
//
// Rules common to all variants: a month must be 1-12 and a day 1-31 (not checked against
// the month); a two-character year gets "19" before it and must not be below the
// variant's lowest year; an accepted entry is kept zero-padded; an empty entry keeps the
// text; the exit key ends the entry at once; the back flag goes back one field.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "calendar/dates.h"

namespace kps {

enum class DateEntryVariant {
  kPeriods,          // financial periods editor
  kPeriodsDayFirst,  // financial periods editor with the day-first option
  kTotals,           // financial totals editor
};

enum class DateField { kMonth, kDay, kYear };

struct DateEntryStyle {
  std::array<DateField, 3> order;  // the order the fields are shown and asked in
  char separator;
  bool backInFirstFieldEnds;  // else the back flag asks the first field again
  int lowestYear;
  bool questionOpensViewer;  // else "?" is an entry of value 0, hence invalid
};
DateEntryStyle dateEntryStyle(DateEntryVariant variant);

inline constexpr std::string_view kInvalidDateEntry = "Invalid entry...";

// How a date entry ended.
enum class DateEntryEnd {
  kOpen,       // not yet
  kCompleted,  // the year field was left normally
  kExitKey,
  kBack,  // the back flag in the first field (variants where that ends the entry)
};

// What the field-input service returned for one field.
struct FieldReply {
  std::string text;
  bool exitKey = false;
  bool back = false;  // Backspace, Up or Left in an empty field
};

enum class DateEntryAction {
  kAsk,         // ask field()
  kShowError,   // show kInvalidDateEntry in the error box, then ask field() again
  kOpenViewer,  // open the calendar viewer, then show field()'s text and ask it again
  kDone,        // the entry has ended; see end()
};

struct DateEntryStep {
  DateEntryAction action;
  // A field whose text is to be shown again: after an accepted entry (now zero-padded),
  // and after the calendar viewer.
  std::optional<DateField> redraw;
};

class DateEntryRules {
 public:
  // The default is a screen date; its texts are characters 1-2, 4-5 and 7-10.
  DateEntryRules(DateEntryVariant variant, std::string_view defaultScreenDate);

  const DateEntryStyle& style() const { return style_; }

  // The three texts joined by the variant's separator in its order.
  std::string shownDate() const;
  // The field to ask now: its place within shownDate() (0, 3 or 6) and its width.
  DateField field() const { return style_.order[position_]; }
  int fieldOffset() const;
  int fieldWidth() const;
  const std::string& text(DateField which) const;

  DateEntryStep take(const FieldReply& reply);

  DateEntryEnd end() const { return end_; }
  const std::string& month() const { return texts_.month; }
  const std::string& day() const { return texts_.day; }
  const std::string& year() const { return texts_.year; }
  // The texts as a screen date (joined with "/" in every variant) and as numbers.
  std::string screenDate() const { return texts_.screenDate(); }
  DateParts date() const { return readScreenDate(screenDate()); }

 private:
  DateEntryStep takeYear(const FieldReply& reply);
  DateEntryStep takeMonthOrDay(const FieldReply& reply);
  DateEntryStep goBack();
  DateEntryStep finish(DateEntryEnd how, std::optional<DateField> redraw = std::nullopt);
  std::string& textOf(DateField which);

  DateEntryStyle style_;
  DateTexts texts_;
  size_t position_ = 0;
  DateEntryEnd end_ = DateEntryEnd::kOpen;
};

// One typed month, day or year checked on its own: the text to keep (zero-padded), or
// nothing when the entry is invalid. An empty entry is the caller's business.
std::optional<std::string> checkDateFieldEntry(DateField field, std::string_view entry,
                                               int lowestYear);

}  // namespace kps
