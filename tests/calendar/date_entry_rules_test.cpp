/*
 * Checks the rules of date entry without a screen or keyboard, by feeding typed replies straight
 * into them. One table tests single field entries; a second runs whole conversations, where
 * trace() turns the steps into one line of text to compare with the expected one. The remaining
 * tests look at details that line leaves out: which field is redrawn, what happens after the end,
 * and where each field sits in the date. The rules object keeps its state between replies, so the
 * order of the calls matters.
 */
#include "calendar/date_entry_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kps {
namespace {

TEST(DateEntryRulesTest, FieldEntries) {
  struct Case {
    DateField field;
    const char* entry;
    int lowestYear;
    std::optional<std::string> kept;
  };
  const std::nullopt_t no = std::nullopt;
  // The limit is compared with the completed year, not the typed digits: "85" becomes 1985, which
  // passes a limit of 86 but not one of 1986. "085" stays 85 and is refused, while "086" just
  // reaches 86 and is kept with four digits.
  const Case cases[] = {
      {DateField::kMonth, "1", 86, "01"},
      {DateField::kMonth, "12", 86, "12"},
      {DateField::kMonth, " 7", 86, "07"},
      {DateField::kMonth, "13", 86, no},
      {DateField::kMonth, "0", 86, no},
      {DateField::kMonth, "?", 86, no},
      {DateField::kMonth, "ab", 86, no},
      {DateField::kDay, "31", 86, "31"},
      {DateField::kDay, "32", 86, no},
      {DateField::kDay, "0", 86, no},
      // Periods editor: two digits 80-99 are 19xx and 00-79 are 20xx; any four-digit
      // year passes.
      {DateField::kYear, "87", 86, "1987"},
      {DateField::kYear, "26", 86, "2026"},
      {DateField::kYear, "00", 86, "2000"},
      {DateField::kYear, "79", 86, "2079"},
      {DateField::kYear, "80", 86, "1980"},
      {DateField::kYear, "99", 86, "1999"},
      {DateField::kYear, "01", 86, "2001"},
      {DateField::kYear, "5", 86, no},
      {DateField::kYear, "85", 86, "1985"},
      {DateField::kYear, "1985", 86, "1985"},
      {DateField::kYear, "2010", 86, "2010"},
      {DateField::kYear, "085", 86, no},
      {DateField::kYear, "086", 86, "0086"},
      {DateField::kYear, "?", 86, no},
      {DateField::kYear, "1E99", 86, no},
      // Totals editor.
      {DateField::kYear, "87", 1986, "1987"},
      {DateField::kYear, "26", 1986, "2026"},
      {DateField::kYear, "85", 1986, no},
      {DateField::kYear, "5", 1986, no},
      {DateField::kYear, "1985", 1986, no},
      {DateField::kYear, "1986", 1986, "1986"},
  };
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT, so one wrong row does not stop the rows after it. The message
    // names the row, since the loop gives the same source line for each.
    EXPECT_EQ(checkDateFieldEntry(c.field, c.entry, c.lowestYear), c.kept)
        << "entry \"" << c.entry << "\", lowest year " << c.lowestYear;
  }
}

// Replies as written in the tables: "<exit>", "<back>", or the typed text.
FieldReply reply(const std::string& typed) {
  // The two flags are exit first, then back. Both kinds of reply carry an empty text, so the rules
  // must look at the flags before taking the empty text as "keep the default".
  if (typed == "<exit>") return {"", true, false};
  if (typed == "<back>") return {"", false, true};
  return {typed, false, false};
}

const char* fieldName(DateField field) {
  switch (field) {
    case DateField::kMonth:
      return "month";
    case DateField::kDay:
      return "day";
    // The year leaves the switch and is returned below, so the function also ends with a value
    // after the switch.
    case DateField::kYear:
      break;
  }
  return "year";
}

// Feeds the replies and writes what each step asks of the screen: the action and the
// field asked next ("ask day", "error month", "viewer year", "done").
std::string trace(DateEntryRules& rules, const std::vector<std::string>& replies) {
  std::string steps;
  for (const std::string& typed : replies) {
    // The reply has to be taken before field() is read: after an accepted month, field() already
    // names the day, which is why the trace says "ask day". After an error or a viewer request it
    // still names the same field.
    const DateEntryStep step = rules.take(reply(typed));
    if (!steps.empty()) steps += ", ";
    switch (step.action) {
      case DateEntryAction::kAsk:
        steps += std::string("ask ") + fieldName(rules.field());
        break;
      case DateEntryAction::kShowError:
        steps += std::string("error ") + fieldName(rules.field());
        break;
      case DateEntryAction::kOpenViewer:
        steps += std::string("viewer ") + fieldName(rules.field());
        break;
      case DateEntryAction::kDone:
        steps += "done";
        break;
    }
  }
  return steps;
}

TEST(DateEntryRulesTest, Entries) {
  using V = DateEntryVariant;
  using E = DateEntryEnd;
  // `date` is compared however the entry ended, so the rows with an exit or back key also show
  // which entries were kept up to then.
  struct Case {
    const char* name;
    V variant;
    const char* initial;
    std::vector<std::string> replies;
    const char* steps;
    E end;
    const char* date;
  };
  // The longest row goes back twice in a run: month 2, back, month 3, day 9, back to the day, back
  // to the month, month 4, an empty day that keeps 09, then year 88. The result is 04/09/1988, so
  // going back does not undo a field already accepted. The last row shows that empty replies pass
  // even over a default of zeros, which could not be typed as a month or day.
  const Case cases[] = {
      {"typed date",
       V::kPeriods,
       "01/01/1987",
       {"3", "15", "87"},
       "ask day, ask year, done",
       E::kCompleted,
       "03/15/1987"},
      {"empty entries keep the default",
       V::kPeriods,
       "01/02/1987",
       {"", "", ""},
       "ask day, ask year, done",
       E::kCompleted,
       "01/02/1987"},
      {"invalid month asked again",
       V::kPeriods,
       "01/01/1987",
       {"13", "2", "", ""},
       "error month, ask day, ask year, done",
       E::kCompleted,
       "02/01/1987"},
      {"invalid year asked again",
       V::kTotals,
       "01/01/1987",
       {"", "", "85", "1986"},
       "ask day, ask year, error year, done",
       E::kCompleted,
       "01/01/1986"},
      {"day 31 in any month",
       V::kTotals,
       "01/01/1987",
       {"4", "31", ""},
       "ask day, ask year, done",
       E::kCompleted,
       "04/31/1987"},
      {"back in the first field asks it again",
       V::kPeriods,
       "01/01/1987",
       {"<back>", "5", "", ""},
       "ask month, ask day, ask year, done",
       E::kCompleted,
       "05/01/1987"},
      {"back in the first field ends (totals)",
       V::kTotals,
       "01/01/1987",
       {"<back>"},
       "done",
       E::kBack,
       "01/01/1987"},
      {"back in the first field ends (day first)",
       V::kPeriodsDayFirst,
       "01/01/1987",
       {"<back>"},
       "done",
       E::kBack,
       "01/01/1987"},
      {"back goes one field back",
       V::kPeriods,
       "01/01/1987",
       {"2", "<back>", "3", "9", "<back>", "<back>", "4", "", "88"},
       "ask day, ask month, ask day, ask year, ask day, ask month, ask day, ask year, done",
       E::kCompleted,
       "04/09/1988"},
      {"exit key keeps what was entered",
       V::kPeriods,
       "01/01/1987",
       {"6", "<exit>"},
       "ask day, done",
       E::kExitKey,
       "06/01/1987"},
      {"exit key in the year field",
       V::kTotals,
       "01/01/1987",
       {"", "", "<exit>"},
       "ask day, ask year, done",
       E::kExitKey,
       "01/01/1987"},
      {"question mark opens the viewer",
       V::kPeriods,
       "01/01/1987",
       {"?", "", "?", "", "?", ""},
       "viewer month, ask day, viewer day, ask year, viewer year, done",
       E::kCompleted,
       "01/01/1987"},
      {"question mark is invalid in the totals editor",
       V::kTotals,
       "01/01/1987",
       {"?", "", "?", "", "?", "99"},
       "error month, ask day, error day, ask year, error year, done",
       E::kCompleted,
       "01/01/1999"},
      {"day first asks day, month, year",
       V::kPeriodsDayFirst,
       "01/01/1987",
       {"31", "12", "1999"},
       "ask month, ask year, done",
       E::kCompleted,
       "12/31/1999"},
      {"day first: back in the year field goes to the month",
       V::kPeriodsDayFirst,
       "01/01/1987",
       {"", "", "<back>", "7", ""},
       "ask month, ask year, ask month, ask year, done",
       E::kCompleted,
       "07/01/1987"},
      {"empty default",
       V::kTotals,
       "00/00/0000",
       {"", "", ""},
       "ask day, ask year, done",
       E::kCompleted,
       "00/00/0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each row, since the previous one has already ended its entry.
    DateEntryRules rules(c.variant, c.initial);
    // This call feeds the replies, so it must come before the checks of the end and the date.
    EXPECT_EQ(trace(rules, c.replies), c.steps);
    EXPECT_EQ(rules.end(), c.end);
    EXPECT_EQ(rules.screenDate(), c.date);
  }
}

TEST(DateEntryRulesTest, AcceptedEntriesAreShownAgainZeroPadded) {
  DateEntryRules rules(DateEntryVariant::kPeriods, "01/01/1987");
  // `redraw` names the field just accepted, although the rules have moved on to the day by now.
  EXPECT_EQ(rules.take(reply("3")).redraw, DateField::kMonth);
  EXPECT_EQ(rules.month(), "03");
  EXPECT_EQ(rules.take(reply("32")).action, DateEntryAction::kShowError);
  // The refused 32 left the day at 01 and the empty reply keeps it, so the screen is already right
  // and there is nothing to redraw.
  EXPECT_EQ(rules.take(reply("")).redraw, std::nullopt);
  const DateEntryStep year = rules.take(reply("87"));
  EXPECT_EQ(year.action, DateEntryAction::kDone);
  // The last field needs its redraw too, because "87" was typed and "1987" is to be shown; a
  // caller must therefore handle `redraw` even when the action is done.
  EXPECT_EQ(year.redraw, DateField::kYear);
  EXPECT_EQ(rules.year(), "1987");
  // The parentheses around the braces are needed: the preprocessor would otherwise split the
  // macro's argument at the commas.
  EXPECT_EQ(rules.date(), (DateParts{3, 1, 1987}));
  // Nothing more happens once the entry has ended.
  EXPECT_EQ(rules.take(reply("5")).action, DateEntryAction::kDone);
  // The late "5" has changed nothing in the date.
  EXPECT_EQ(rules.screenDate(), "03/01/1987");
}

TEST(DateEntryRulesTest, ViewerShowsTheFieldAgain) {
  DateEntryRules rules(DateEntryVariant::kPeriodsDayFirst, "03/15/1987");
  // The day is the first field in this variant, so the question mark arrives there without any
  // earlier reply.
  const DateEntryStep step = rules.take(reply("?"));
  EXPECT_EQ(step.action, DateEntryAction::kOpenViewer);
  // The viewer may have covered the typed "?" or left it standing, so the field is asked to be
  // shown again although its value is unchanged.
  EXPECT_EQ(step.redraw, DateField::kDay);
  EXPECT_EQ(rules.field(), DateField::kDay);
}

TEST(DateEntryRulesTest, LayoutOfTheFields) {
  DateEntryRules dayFirst(DateEntryVariant::kPeriodsDayFirst, "03/15/1987");
  EXPECT_EQ(dayFirst.shownDate(), "15-03-1987");
  const DateField expected[] = {DateField::kDay, DateField::kMonth, DateField::kYear};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(dayFirst.field(), expected[i]);
    // Two digits and a separator make each step 3 columns: the offsets are 0, 3 and 6, and the
    // year is the one field 4 wide.
    EXPECT_EQ(dayFirst.fieldOffset(), 3 * i);
    EXPECT_EQ(dayFirst.fieldWidth(), i == 2 ? 4 : 2);
    // An empty reply keeps the value and moves to the next field. The third one ends the entry,
    // after the last checks have been made.
    dayFirst.take(reply(""));
  }

  EXPECT_EQ(DateEntryRules(DateEntryVariant::kPeriods, "03/15/1987").shownDate(), "03/15/1987");
  EXPECT_EQ(DateEntryRules(DateEntryVariant::kTotals, kEmptyDateEntry).shownDate(), "00/00/0000");
  // A date of zeros is a valid text to show but does not count as a date that is set.
  EXPECT_FALSE(DateEntryRules(DateEntryVariant::kTotals, kEmptyDateEntry).date().isSet());
}

}  // namespace
}  // namespace kps
