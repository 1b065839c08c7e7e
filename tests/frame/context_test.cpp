#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "frame/context.h"

namespace kps {
namespace {

// Holds each byte value once, so NUL, CR, LF and the percent sign are among them. The counter is
// an int because an 8-bit one could never reach 256 and the loop would not end.
std::string allBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// A context with every slot set, list elements at both ends included.
SharedContext everySlotSet() {
  SharedContext c;
  c.RedirectCode = "99";
  c.Revision = "5.1:001";
  c.SuiteMode = 2;
  // The length 2 keeps the leading NUL; built from the bare literal, the string would stop there
  // and be empty.
  c.ExitKey = std::string("\0;", 2);
  c.HelpKey = "*&|^";
  c.FunctionKey3 = std::string("\0=", 2);
  c.FunctionCode = 3;
  c.RequestDate = 32767.5f;
  c.DataPath = "C:\\DATA\\";
  c.DrivePath2 = "D:\\";
  c.ProgramPath = "C:\\KPS\\";
  c.DrivePath4 = "A:";
  c.NormalFg = 1;
  c.NormalBg = 7;
  c.TitleFg = 7;
  c.TitleBg = 1;
  c.WindowFg = 17;
  c.WindowBg = 1;
  c.WindowFrameFg = -1;
  c.WindowFrameBg = 0.25f;
  c.StoreNumber = "001";
  c.StoreTitle = "  001-MAIN STREET                   ";
  c.StoreRecord = 1;
  // Two more equals signs in the value: the parser has to split the line at the first one only.
  c.ParamText1 = "a=b=c";
  // No float holds this decimal exactly, so enough digits must be written for the parser to arrive
  // at the very same float.
  c.ParamValue2 = -12345.678f;
  c.OptionFlags = "\xff";
  c.KeyboardType = "I";
  c.PollYear = "88";
  c.PrinterCodes = "\x1b\x0f    \x12     ";
  c.ParamText2 = "100%";
  c.DecodeResult = std::string(1, '\0');
  c.DecodeMode = "MANUAL";
  c.ModeFlags = std::string(29, ' ');
  c.PeriodDates = "0101198801311988";
  c.ReportRecordCount = "450";
  c.ReportRequest = "RUNPRNT DAILY";
  c.Phase = 101;
  c.DeviceIndex = 32;
  c.QueueStore = 1;
  c.ReturnProgram = "kp0dque";
  c.DeviceTable[1][1] = "001";
  c.DeviceTable[32][11] = "last";
  c.DeviceTable[0][0] = "corner";
  c.DeviceCount = -32768;
  c.DecodeFileName = "DAT1221.001";
  c.WorkList[0] = "AVG COST";
  c.WorkList[102] = std::string(32767, 'x');
  c.DailyReportFlag = 1;
  c.PayrollFlag = "Y";
  c.PollDate = "1221";
  c.MenuLines[0] = allBytes();
  c.MenuLines[25] = "line\r\nwith breaks";
  c.SortCount = 3;
  // Entry 0 stands in front of the sorted entries, so a count of 3 goes with four elements.
  // RecordOrder names the keys in rising order: 2 is "a", 1 is "b" and 3 is "c".
  c.SortKeys = {"", "b", "a", "c"};
  c.RecordOrder = {0, 2, 1, 3};
  return c;
}

TEST(ContextText, EverySlotSurvivesARoundTripByteForByte) {
  SharedContext original = everySlotSet();
  std::string text = writeContextText(original);
  SharedContext parsed = parseContextText(text);
  EXPECT_EQ(parsed, original);
  EXPECT_EQ(writeContextText(parsed), text);
}

// The report writer's copy of record bytes is handed on in memory only: the text form is
// the same with it as without it, and a context read from text has none.
// What a program attaches for the next travels with the context in memory (copied and
// compared with it, taken over once), never in its text form.
TEST(ContextText, TheAttachmentIsNoPartOfTheText) {
  SharedContext original = everySlotSet();
  const std::string text = writeContextText(original);
  original.Attachment.put(std::vector<int>{1, 2, 3});
  EXPECT_EQ(writeContextText(original), text);
  const SharedContext parsed = parseContextText(text);
  EXPECT_TRUE(parsed.Attachment.empty());
  EXPECT_NE(parsed, original);

  SharedContext copied = original;
  ASSERT_NE(copied.Attachment.get<std::vector<int>>(), nullptr);
  EXPECT_EQ(*copied.Attachment.get<std::vector<int>>(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(copied, original);
  EXPECT_EQ(copied.Attachment.get<std::string>(), nullptr);  // of another type: none
  EXPECT_EQ(copied.Attachment.take<std::string>(), "");
  EXPECT_FALSE(copied.Attachment.empty());
  EXPECT_EQ(copied.Attachment.take<std::vector<int>>(), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(copied.Attachment.empty());
  EXPECT_NE(copied, original);

  original.Attachment.clear();
  EXPECT_EQ(parsed, original);
}

TEST(ContextText, TailListsLongerThanTheSortCountKeepTheirLength) {
  // The highest index sets the length: index 2 makes three keys and index 3 makes four order
  // entries, although SortCount is absent. The last key is empty, yet the writer must record it or
  // the list would come back shorter.
  SharedContext c = parseContextText("SortKeys(2)=\nRecordOrder(3)=0\n");
  ASSERT_EQ(c.SortKeys.size(), 3u);
  ASSERT_EQ(c.RecordOrder.size(), 4u);
  EXPECT_EQ(parseContextText(writeContextText(c)), c);
}

// Sort keys named out of order, with gaps, past the sort count or only far out read as
// the list they stand for, the entries not named empty: no text is made for those.
TEST(ContextText, SortKeysAreTheEntriesGivenWithEmptyOnesBetween) {
  const SharedContext c = parseContextText("SortCount=5\nSortKeys(3)=b\nSortKeys(1)=a\n");
  EXPECT_EQ(c.SortKeys, (SortKeyTable{"", "a", "", "b", "", ""}));
  const SharedContext far = parseContextText("SortKeys(16777216)=abc\n");
  ASSERT_EQ(far.SortKeys.size(), 16777217u);
  EXPECT_EQ(far.SortKeys[16777216], "abc");
  EXPECT_EQ(far.SortKeys[1], "");
  EXPECT_FALSE(far.SortKeys.isFixedWidth());
  // Written and read back as the same list; a copy holds the same.
  const SharedContext again = parseContextText(writeContextText(far));
  EXPECT_EQ(again.SortKeys.size(), 16777217u);
  EXPECT_EQ(again.SortKeys[16777216], "abc");
  const SortKeyTable copy = far.SortKeys;
  EXPECT_EQ(copy[16777216], "abc");
  EXPECT_EQ(copy[16777215], "");
  const SharedContext few = parseContextText("SortCount=40\nSortKeys(7)=g\nSortKeys(30)=zz\n");
  for (size_t i = 0; i < few.SortKeys.size(); ++i)
    EXPECT_EQ(few.SortKeys[i], i == 7 ? "g" : i == 30 ? "zz" : "") << i;
  EXPECT_EQ(parseContextText("SortCount=2\nSortKeys(2)=yy\nSortKeys(1)=xx\n").SortKeys,
            (SortKeyTable{"", "xx", "yy"}));
}

// Keys as the front end builds them (one block at one width) and keys from outside of
// any length, entry 0 included, are written alike and read back as they were.
TEST(ContextText, SortKeysOfOneWidthOrOfAnyLengthSurviveARoundTrip) {
  SortKeyTable block = SortKeyTable::fixedWidth(3, 2);
  for (size_t i = 1; i <= 3; ++i) std::copy_n(i == 2 ? "%\xff" : "k0", 2, block.slot(i));
  EXPECT_EQ(block, (SortKeyTable{"", "k0", "%\xff", "k0"}));
  // In the all-empty list nothing but the length differs from having no keys, and that length of 3
  // must come back.
  const SortKeyTable lists[] = {
      block,
      {"entry 0", "b", "a"},
      {"", "longer key", "k", "", "k"},
      {"", "", ""},
  };
  for (const SortKeyTable& keys : lists) {
    SharedContext c;
    c.SortCount = static_cast<int32_t>(keys.size()) - 1;
    c.SortKeys = keys;
    const std::string text = writeContextText(c);
    const SharedContext parsed = parseContextText(text);
    EXPECT_EQ(parsed.SortKeys, keys) << text;
    EXPECT_EQ(writeContextText(parsed), text);
  }
  SharedContext c;
  c.SortCount = 3;
  c.SortKeys = block;
  EXPECT_NE(writeContextText(c).find("SortKeys(1)=k0\nSortKeys(2)=%25%FF\nSortKeys(3)=k0\n"),
            std::string::npos);
}

TEST(ContextText, WritesTheDocumentedForm) {
  SharedContext c;
  c.DataPath = "DATA\\";
  c.ParamText2 = "50%\x01\xff";
  c.WindowFrameFg = -1;
  c.WindowFrameBg = 0.25f;
  c.DeviceTable[2][7] = "001";
  c.WorkList[3] = "x";
  std::string text = writeContextText(c);
  // The newline closing each pattern rules out extra digits, so 0.2500 would not pass for 0.25.
  // Numbers are written even when zero, as SuiteMode and SortCount show.
  for (const char* line : {"DataPath=DATA\\\n", "ParamText2=50%25%01%FF\n", "WindowFrameFg=-1\n",
                           "WindowFrameBg=0.25\n", "SuiteMode=0\n", "DeviceTable(2,7)=001\n",
                           "WorkList(3)=x\n", "SortCount=0\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(text.find("WorkList(4)"), std::string::npos);  // empty elements are left out
  EXPECT_EQ(text.rfind("RedirectCode=", 0), 0u);           // slots in their order
}

TEST(ContextText, ReadsLenientNumbersAndEitherHexCase) {
  SharedContext c = parseContextText("SuiteMode=  2.0\nPhase=1.01e2\nParamText1=%ff%0d\n\n");
  EXPECT_EQ(c.SuiteMode, 2);
  EXPECT_EQ(c.Phase, 101);
  EXPECT_EQ(c.ParamText1, "\xff\r");
}

TEST(ContextText, RefusesBadLinesNamingTheLine) {
  struct Case {
    const char* text;
    size_t line;
    const char* message;
  };
  const Case cases[] = {
      {"SuiteMode=2\nNoSuchSlot=1\n", 2, "context line 2: unknown slot name 'NoSuchSlot'"},
      {"DataPath=a\n\nDataPath=b\n", 3, "context line 3: 'DataPath' given twice"},
      {"just words\n", 1, "context line 1: no '=' in line"},
      {"SuiteMode=two\n", 1, "context line 1: not a number"},
      {"SuiteMode=\n", 1, "context line 1: missing number"},
      {"DeviceCount=1.5\n", 1, "context line 1: not a 16-bit whole number"},
      {"DeviceCount=40000\n", 1, "context line 1: not a 16-bit whole number"},
      {"WorkList(103)=x\n", 1, "context line 1: index out of range"},
      {"DeviceTable(1)=x\n", 1, "context line 1: 'DeviceTable' takes 2 index(es)"},
      {"DeviceTable(33,1)=x\n", 1, "context line 1: index out of range"},
      {"ParamText1=%4\n", 1, "context line 1: incomplete % escape"},
      {"ParamText1=%zz\n", 1, "context line 1: bad % escape"},
      {"WorkList(-1)=x\n", 1, "context line 1: malformed list index"},
      {"WorkList(1=x\n", 1, "context line 1: malformed list index"},
      {"SuiteMode=1e39\n", 1, "context line 1: number out of range"},
      {"SuiteMode(1)=2\n", 1, "context line 1: 'SuiteMode' takes 0 index(es)"},
      {"SortCount=-1\n", 1, "context line 1: not a record count from 0 to 16777216"},
      {"SortCount=16777217\n", 1, "context line 1: not a record count from 0 to 16777216"},
      {"RecordOrder(16777217)=1\n", 1, "context line 1: index out of range"},
      {"SortKeys(99999999)=k\n", 1, "context line 1: index out of range"},
  };
  for (const Case& c : cases) {
    try {
      parseContextText(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ContextFormatError& error) {
      EXPECT_EQ(error.line, c.line) << c.text;
      EXPECT_NE(std::string(error.what()).find("line " + std::to_string(c.line)),
                std::string::npos);
      EXPECT_EQ(std::string(error.what()), c.message) << c.text;
    }
  }
}

// The record order of a large sorted report: entries in no order, some of them 0 (left
// out of the text), read back as written, and its lines held to the same rules as any.
TEST(ContextText, ALargeRecordOrderSurvivesARoundTripByteForByte) {
  constexpr int32_t kRecords = 300'000;
  SharedContext c = everySlotSet();
  c.SortCount = kRecords;
  c.SortKeys = {};
  c.RecordOrder.resize(kRecords + 1);
  std::iota(c.RecordOrder.begin() + 1, c.RecordOrder.end(), 1);
  std::shuffle(c.RecordOrder.begin() + 1, c.RecordOrder.end(), std::mt19937(7));
  for (size_t i = 1; i < c.RecordOrder.size(); i += 1000) c.RecordOrder[i] = 0;
  c.RecordOrder.back() = SharedContext::kMaxSortCount;
  const std::string text = writeContextText(c);
  EXPECT_TRUE(text.ends_with("\nRecordOrder(300000)=16777216\n"));
  EXPECT_EQ(text.find("RecordOrder(1)="), std::string::npos);  // 0 is left out
  const SharedContext parsed = parseContextText(text);
  EXPECT_EQ(parsed.RecordOrder, c.RecordOrder);
  EXPECT_EQ(parsed.SortKeys.size(), static_cast<size_t>(kRecords) + 1);  // all empty
  EXPECT_EQ(writeContextText(parsed), text);

  // Line ends of either kind; a line given twice, or out of range, is refused by its line.
  std::string crlf;
  for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  EXPECT_EQ(parseContextText(crlf).RecordOrder, c.RecordOrder);
  const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  const std::pair<std::string, std::string> bad[] = {
      {"RecordOrder(2)=5\n", "'RecordOrder(2)' given twice"},
      {"RecordOrder(16777217)=5\n", "index out of range"},
      {"RecordOrder(1001)=16777217\n", "not a record count from 0 to 16777216"},  // 1001 is 0
      {"RecordOrder(1001)=x\n", "not a number"},
  };
  for (const auto& [line, message] : bad) {
    try {
      parseContextText(text + line);
      ADD_FAILURE() << "accepted: " << line;
    } catch (const ContextFormatError& error) {
      EXPECT_EQ(error.line, lines + 1) << line;
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  }
  // Lenient forms of a number still read, the general way.
  EXPECT_EQ(parseContextText("SortCount=2\nRecordOrder(1)= 2\nRecordOrder(2)=1.0\n").RecordOrder,
            (std::vector<int32_t>{0, 2, 1}));
}

TEST(ContextText, RefusesATextLongerThanASlotHolds) {
  // One character more than the 32767 that WorkList[102] carries through the round trip above.
  std::string text = "ParamText1=" + std::string(32768, 'x') + "\n";
  EXPECT_THROW(parseContextText(text), ContextFormatError);
}

}  // namespace
}  // namespace kps
