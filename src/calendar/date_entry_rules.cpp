/*
 * Decides, without any screen access, how a date entry proceeds from one reply to the next. The
 * variant's style fixes the field order, separator, lowest year and special keys; position_ walks
 * through that order while the texts start from the default date. take() sorts each reply into
 * exit, back, viewer or field entry, and replaces a text only after checkDateFieldEntry() accepts
 * it. Once finish() has set end_, further replies change nothing.
 */
#include "calendar/date_entry_rules.h"

#include <cctype>

#include "calendar/dates.h"

namespace kps {
namespace {

constexpr std::array<DateField, 3> kMonthFirst = {DateField::kMonth, DateField::kDay,
                                                  DateField::kYear};
constexpr std::array<DateField, 3> kDayFirst = {DateField::kDay, DateField::kMonth,
                                                DateField::kYear};

// The periods editor's lowest year is a two-digit one: every four-digit year passes.
constexpr int kPeriodsLowestYear = 86;
constexpr int kTotalsLowestYear = 1986;

// One mapping from field to member serves both the const text() and the writable textOf(). The
// year is returned after the switch, so every path yields a member.
std::string DateTexts::*textMember(DateField which) {
  switch (which) {
    case DateField::kMonth:
      return &DateTexts::month;
    case DateField::kDay:
      return &DateTexts::day;
    case DateField::kYear:
      break;
  }
  return &DateTexts::year;
}

bool isTwoDigitNumber(std::string_view entry) {
  // The casts matter because isdigit() is undefined for negative char values, which characters
  // above 127 can give.
  return entry.size() == 2 && std::isdigit(static_cast<unsigned char>(entry[0])) &&
         std::isdigit(static_cast<unsigned char>(entry[1]));
}

// Two digits name a year of the window 1980-2079 (87 is 1987, 26 is 2026); any other
// two characters are read after "19", as they always were.
std::string fourDigitYearText(std::string_view entry) {
  if (entry.size() != 2) return std::string(entry);
  if (!isTwoDigitNumber(entry)) return "19" + std::string(entry);
  return std::to_string(yearOfTwoDigits((entry[0] - '0') * 10 + (entry[1] - '0')));
}

bool within(double value, double low, double high) {
  return value >= low && value <= high;
}

}  // namespace

DateEntryStyle dateEntryStyle(DateEntryVariant variant) {
  switch (variant) {
    case DateEntryVariant::kPeriodsDayFirst:
      return {kDayFirst, '-', true, kPeriodsLowestYear, true};
    case DateEntryVariant::kTotals:
      return {kMonthFirst, '/', true, kTotalsLowestYear, false};
    case DateEntryVariant::kPeriods:
      break;
  }
  return {kMonthFirst, '/', false, kPeriodsLowestYear, true};
}

// Checks one field by itself and returns its zero-padded text, or nullopt when refused: month "3"
// becomes "03" and "13" is refused. The day limit is 31 whatever the month.
std::optional<std::string> checkDateFieldEntry(DateField field, std::string_view entry,
                                               int lowestYear) {
  switch (field) {
    case DateField::kMonth:
    case DateField::kDay: {
      const double value = leadingNumber(entry);
      // The range is tested on the double before the cast, so a huge value cannot overflow the
      // integer conversion.
      if (!within(value, 1, field == DateField::kMonth ? 12 : 31)) return std::nullopt;
      return zeroPad(static_cast<long long>(value), 2);
    }
    case DateField::kYear: {
      // The year is widened before the limit is applied: "85" becomes 1985, which passes the
      // periods limit of 86 but not the totals limit of 1986.
      const std::string year = fourDigitYearText(entry);
      const double value = leadingNumber(year);
      // A year that does not fit its four digits (only an exponent can give one) is
      // refused rather than cut.
      if (!within(value, lowestYear, 9999)) return std::nullopt;
      return zeroPad(static_cast<long long>(value), 4);
    }
  }
  return std::nullopt;
}

// The default texts are not run through checkDateFieldEntry(); a field left empty keeps its
// default as it stands.
DateEntryRules::DateEntryRules(DateEntryVariant variant, std::string_view defaultScreenDate)
    : style_(dateEntryStyle(variant)), texts_(splitScreenDate(defaultScreenDate)) {}

std::string DateEntryRules::shownDate() const {
  std::string shown = text(style_.order[0]);
  for (size_t i = 1; i < style_.order.size(); ++i) {
    shown += style_.separator;
    shown += text(style_.order[i]);
  }
  return shown;
}

int DateEntryRules::fieldOffset() const {
  // Holds because both orders put the four-digit year last, so each field before the current one
  // takes two digits and a separator.
  return 3 * static_cast<int>(position_);
}

int DateEntryRules::fieldWidth() const {
  return field() == DateField::kYear ? 4 : 2;
}

const std::string& DateEntryRules::text(DateField which) const {
  return texts_.*textMember(which);
}

std::string& DateEntryRules::textOf(DateField which) {
  return texts_.*textMember(which);
}

DateEntryStep DateEntryRules::take(const FieldReply& reply) {
  // The order of these tests matters: exit and back win over any text typed with them, and "?"
  // must be caught before it is checked as a number.
  if (end_ != DateEntryEnd::kOpen) return {DateEntryAction::kDone, std::nullopt};
  if (reply.exitKey) return finish(DateEntryEnd::kExitKey);
  if (reply.back) return goBack();
  if (style_.questionOpensViewer && reply.text == "?") {
    return {DateEntryAction::kOpenViewer, field()};
  }
  return field() == DateField::kYear ? takeYear(reply) : takeMonthOrDay(reply);
}

DateEntryStep DateEntryRules::takeMonthOrDay(const FieldReply& reply) {
  const DateField current = field();
  std::optional<DateField> redraw;
  // An empty entry keeps the old text and still moves on, with nothing to redraw. A refused one
  // returns before position_ changes, so the same field is asked again.
  if (!reply.text.empty()) {
    const auto accepted = checkDateFieldEntry(current, reply.text, style_.lowestYear);
    if (!accepted) return {DateEntryAction::kShowError, std::nullopt};
    textOf(current) = *accepted;
    redraw = current;
  }
  if (position_ + 1 < style_.order.size()) ++position_;
  return {DateEntryAction::kAsk, redraw};
}

DateEntryStep DateEntryRules::takeYear(const FieldReply& reply) {
  // An empty year accepts the kept one and completes the entry, without testing it against the
  // lowest year.
  if (reply.text.empty()) return finish(DateEntryEnd::kCompleted);
  const auto accepted = checkDateFieldEntry(DateField::kYear, reply.text, style_.lowestYear);
  if (!accepted) return {DateEntryAction::kShowError, std::nullopt};
  texts_.year = *accepted;
  return finish(DateEntryEnd::kCompleted, DateField::kYear);
}

DateEntryStep DateEntryRules::goBack() {
  // Going back keeps the texts already accepted. In the first field it either ends the entry or
  // asks that field again, depending on the style.
  if (position_ > 0) {
    --position_;
  } else if (style_.backInFirstFieldEnds) {
    return finish(DateEntryEnd::kBack);
  }
  return {DateEntryAction::kAsk, std::nullopt};
}

DateEntryStep DateEntryRules::finish(DateEntryEnd how, std::optional<DateField> redraw) {
  end_ = how;
  return {DateEntryAction::kDone, redraw};
}

}  // namespace kps
