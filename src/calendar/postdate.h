#pragma once
// POSTDATE: which day of a store's fiscal year is its current date, and where that day's
// week and period (and the previous ones) begin and end, resolved from the marks the
// periods editor saved in the store's financial file; and, when asked, how one date falls
// against that calendar. The totals editor, the transfer job and the print engine call it
// once at start with the store they work on.
//
// The file is searched by bisection, never read day by day: the saved marks are in order
// (day status " " up to the current date, "F" after it, "Z" beyond the year, sorting as
// " " < "A" < "F" < "M" < "Z"; period numbers never fall within the year), so each search
// reads at most 10 records of a 450-day year and the week window at most 9.
//
// A store whose calendar is missing or inconsistent is refused: a message screen, three
// tones, a key, and the main menu; the caller never continues then.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "calendar/financial_file.h"

namespace kps {

class Runtime;

// The one point where the programs' copies of the classification differ: what a query
// date equal to today gives.
enum class TodayRule {
  kTagsFollow,     // "today", then the tags of the current day, week and period as for any day
  kAutopollAlone,  // the transfer job's copy: "today" only under orientation "A", and alone
};

// The inputs and results of POSTDATE. The results (serial day numbers unless said
// otherwise) stay as they are until the next call; a call whose PostMode contains "ONLY"
// classifies against the results of the call before it. A program starts with all 0.
struct PostDate {
  // Inputs.
  std::string PostMode;  // also the classification's result
  int QueryMonth = 0;    // the date to classify: classified only when none of the three is 0
  int QueryDay = 0;
  int QueryYear = 0;  // four digits

  // Results of the resolution.
  int Today = 0;           // the system date
  char Orientation = ' ';  // "A", "D" or "W": record 1, field 90, character 2
  int YearStart = 0;       // date of record 1
  int LastDayRecord = 0;   // record number of the last day of the year
  int YearEnd = 0;
  int CurrentRecord = 0;  // record number of the current date
  int CurrentDay = 0;
  int CurrentPeriod = 0;  // period and week numbers of the current date's record
  int CurrentWeek = 0;
  int PreviousPeriod = 0;
  int PeriodStart = 0;  // 0 when the records do not show it
  int PeriodEnd = 0;
  int PreviousPeriodStart = 0;  // 01/01/1980 when the current period is 1
  int WeekStart = 0;            // first of the seven days ending on the current week's last day
  int PreviousWeekStart = 0;
  std::string CloseFlags;  // "/DAY", "/WEEK", "/PERIOD", "/YEAR": what the current date closes

  // Result of the classification.
  int QueryRecord = 0;  // record number of the query date
};

// POSTDATE for the financial file of `storeNumber` (DataPath + "KPDFIN." + store):
// resolves unless PostMode contains "ONLY", then classifies the query date when one is
// set. On a refusal it does not return: the screen, the tones, a key, and KP0000.
void postDate(Runtime& runtime, std::string_view storeNumber, PostDate& dates,
              TodayRule rule = TodayRule::kTagsFollow);

// The steps of POSTDATE, for the callers' tests.

enum class PostDateRefusal {
  kNone,
  kTable,          // empty file, or a date read from a record that is no date
  kOrientation,    // record 1 names no posting orientation
  kIncorrectDate,  // the current date (under "W" its week's start) lies after today
};

// The resolution over an open financial file, with `today` as the system date. Clears
// every result first.
PostDateRefusal resolvePostingDates(RecordFile& financialFile, int today, PostDate& dates);

// The classification of QueryMonth/QueryDay/QueryYear into PostMode and QueryRecord.
void classifyPostingDate(PostDate& dates, TodayRule rule);

// Day records as the searches see them: a record past the end of the file is a day
// beyond the year (status "Z", no date, period and week 0) and costs no read.
class DayReader {
 public:
  explicit DayReader(RecordFile& file) : file_(file), count_(file.recordCount()) {}
  uint64_t count() const { return count_; }
  bool inFile(int number) const { return number >= 1 && static_cast<uint64_t>(number) <= count_; }
  DayRecord read(int number);

 private:
  RecordFile& file_;
  uint64_t count_;
};

struct FoundDay {
  int record;
  DayRecord day;
};

// The bisection over records lo-hi for `target` against the key of each record read: the
// record whose key equals the target, or else the last record whose key lies below it
// (1 when none does). Keys compare as byte texts.
FoundDay bisectDays(DayReader& days, int lo, int hi, std::string_view target,
                    const std::function<std::string(const DayRecord&)>& keyOf);

// The keys the searches use: the day status (field 96), and the period number (field 92)
// as two characters right-aligned with a space (" 1" ... "20"), so that a period's text
// with ".5" appended falls between its last day and the next period's first.
std::string dayStatusKey(const DayRecord& day);
std::string periodKey(const DayRecord& day);
std::string periodText(int period);

// The record the current week window starts on: the last record of week `currentWeek`
// minus 6, found by reading down from `currentRecord` + 8 (week 1 starts on record 1).
int weekWindowStart(DayReader& days, int currentRecord, int currentWeek);

}  // namespace kps
