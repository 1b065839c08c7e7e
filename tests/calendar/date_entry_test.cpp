#include "calendar/date_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "support/headless_suite.h"

namespace kps {
namespace {

// A program that asks one date at row 5, column 3 with the variant named in WorkList(0)
// and the default in WorkList(1); it leaves the date in WorkList(2), how the entry ended
// in WorkList(3) and how often the viewer was opened in WorkList(4).
void asksOneDate(Runtime& runtime) {
  runtime.beginProgram("DATETEST", "1.0:000");
  startScreen(runtime, "Date entry");
  SharedContext& context = runtime.context();
  DateEntryRequest request;
  request.row = 5;
  request.column = 3;
  request.prompt = "Enter date";
  request.defaultDate = context.WorkList[1];
  request.variant = context.WorkList[0] == "totals"      ? DateEntryVariant::kTotals
                    : context.WorkList[0] == "day first" ? DateEntryVariant::kPeriodsDayFirst
                                                         : DateEntryVariant::kPeriods;
  int viewed = 0;
  request.viewer = [&] { ++viewed; };
  const DateEntryResult entry = dateEntry(runtime, request);
  context.WorkList[2] = entry.screenDate();
  context.WorkList[3] = entry.exitKey() ? "exit" : entry.back() ? "back" : "done";
  context.WorkList[4] = std::to_string(viewed);
  runtime.endSuite(0);
}

class DateEntryTest : public ::testing::Test {
 protected:
  DateEntryTest() {
    suite.programs.push_back({"DATETEST", "test", ProgramKind::kSuite, &asksOneDate});
  }

  test::SuiteRun enter(const std::string& variant, const std::string& keys,
                       const std::string& defaultDate = "01/15/1990") {
    suite.context.WorkList[0] = variant;
    suite.context.WorkList[1] = defaultDate;
    suite.keys(keys);
    return suite.run("DATETEST");
  }

  test::HeadlessSuite suite;
};

TEST_F(DateEntryTest, AcceptedEntries) {
  struct Case {
    const char* variant;
    const char* keys;
    const char* date;
    const char* end;
  };
  const Case cases[] = {
      {"periods", "{Enter}{Enter}{Enter}", "01/15/1990", "done"},
      {"periods", "{Enter}{Enter}87{Enter}", "01/15/1987", "done"},  // "19" before two digits
      {"totals", "{Enter}{Enter}87{Enter}", "01/15/1987", "done"},
      {"periods", "{Enter}{Enter}1985", "01/15/1985", "done"},  // any four-digit year
      {"periods", "{Enter}{Enter}0086", "01/15/0086", "done"},
      {"totals", "{Enter}{Enter}1986", "01/15/1986", "done"},
      {"periods", "0231{Enter}", "02/31/1990", "done"},  // 31 fits every month
      {"periods", "9{Enter}3{Enter}{Enter}", "09/03/1990", "done"},
      {"periods", "12{F1}", "12/15/1990", "exit"},  // the exit key ends at once
      {"totals", "{Enter}{F1}", "01/15/1990", "exit"},
      // The back flag: from the day to the month; in the first field it asks the month
      // again in the periods editor and ends the entry elsewhere.
      {"periods", "{Enter}{Bksp}03{Enter}{Enter}", "03/15/1990", "done"},
      {"periods", "{Up}{Left}05{Enter}{Enter}", "05/15/1990", "done"},
      {"totals", "{Bksp}", "01/15/1990", "back"},
      {"day first", "{Left}", "01/15/1990", "back"},
      {"periods", "{Enter}{Enter}{Bksp}07{Enter}", "01/07/1990", "done"},
      // Day first: the day is asked first.
      {"day first", "0302{Enter}", "02/03/1990", "done"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variant) + " " + c.keys);
    const test::SuiteRun run = enter(c.variant, c.keys);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.context.WorkList[2], c.date);
    EXPECT_EQ(run.context.WorkList[3], c.end);
  }
}

TEST_F(DateEntryTest, RefusedEntriesShowTheErrorBoxAndAskTheFieldAgain) {
  struct Case {
    const char* variant;
    const char* keys;  // up to the refused entry
    const char* typed;
  };
  const Case cases[] = {
      {"periods", "{Enter}{Enter}5{Enter}", "5"},
      {"totals", "{Enter}{Enter}5{Enter}", "5"},
      {"periods", "{Enter}{Enter}085{Enter}", "085"},
      {"totals", "{Enter}{Enter}1985", "1985"},  // below the totals editor's lowest year
      {"periods", "13", "13"},
      {"periods", "{Enter}32", "32"},
      {"periods", "{Enter}0{Enter}", "0"},
      {"day first", "32", "32"},
      {"totals", "?", "?"},  // no viewer there: "?" is a value of 0
      {"totals", "{Enter}{Enter}?", "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variant) + " " + c.keys);
    test::SuiteRun run = enter(c.variant, c.keys);
    EXPECT_EQ(run.status, 3);  // waiting in the error box
    EXPECT_TRUE(run.shows("Invalid entry...")) << run.screen;
    EXPECT_TRUE(run.shows(std::string("Data entry error [ ") + c.typed + " ]")) << run.screen;
  }
  // After Esc the field shows what it keeps and is asked again.
  test::SuiteRun run = enter("totals", "{Enter}{Enter}1985{Esc}");
  EXPECT_EQ(run.status, 3);
  EXPECT_FALSE(run.shows("Invalid entry..."));
  EXPECT_EQ(run.row(5), "  Enter date  01/15/1990");
  run = enter("totals", "{Enter}{Enter}1985{Esc}1988");
  EXPECT_EQ(run.context.WorkList[2], "01/15/1988");
}

TEST_F(DateEntryTest, QuestionMarkOpensTheViewerInThePeriodsEditorsVariants) {
  for (const char* variant : {"periods", "day first"}) {
    SCOPED_TRACE(variant);
    const test::SuiteRun run = enter(variant, "?{Enter}?{Enter}?{Enter}");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.context.WorkList[4], "3");
    EXPECT_EQ(run.context.WorkList[2], "01/15/1990");
  }
}

TEST_F(DateEntryTest, LayoutOfThePromptAndTheFields) {
  test::SuiteRun run = enter("periods", "");
  EXPECT_EQ(run.row(5), "  Enter date  01/15/1990");
  // The month's input bar covers columns 15-16, in the title colours.
  EXPECT_EQ(suite.screen.at(5, 15).attr, attributeOf(7, 1));
  EXPECT_EQ(suite.screen.at(5, 17).attr, attributeOf(1, 7));

  run = enter("day first", "");
  EXPECT_EQ(run.row(5), "  Enter date  15-01-1990");

  // Each accepted entry is shown zero-padded in its place; the year is 6 columns on.
  run = enter("periods", "4{Enter}7{Enter}");
  EXPECT_EQ(run.row(5), "  Enter date  04/07/1990");
  EXPECT_EQ(suite.screen.at(5, 21).attr, attributeOf(7, 1));
  run = enter("periods", "4{Enter}7{Enter}88{Enter}", "00/00/0000");
  EXPECT_EQ(run.context.WorkList[2], "04/07/1988");
  EXPECT_EQ(run.row(5), "  Enter date  04/07/1988");
}

}  // namespace
}  // namespace kps
