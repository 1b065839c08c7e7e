/*
 * Checks the KP0ED line editor from the inside out: the input of a single line, the table of lines
 * behind it, then the whole program run against a headless suite. The whole-program tests feed a
 * key script to a run and judge it by its exit status, the screen it left and the files on disk.
 * Status 0 goes with an editor that left for the main menu, and status 3 with a script that ran
 * out while the editor still waited for a key, which is how a half-finished screen is examined.
 * Files and context stay in the suite between the runs of one test, so the order of those runs
 * matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "frame/text_file.h"
#include "platform/error.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "support/headless_suite.h"
#include "utilities/line_editor.h"

namespace kps {
namespace {

// ---------------------------------------------------------------------------------------
// The line input on its own

LineInput pressed(LineInput input, const std::string& script) {
  // The input is taken by value, so the caller's object stays as it was and the returned copy
  // holds the state after the last key. The result of each press is dropped here; beeps and
  // endings are checked separately.
  for (const std::string& key : parseKeyScript(script)) input.press(key);
  return input;
}

// Each character is its own index modulo 10, so digits(12) is "012345678901". A scrolled or cut
// line therefore shows which part of the text is visible.
std::string digits(size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) text += static_cast<char>('0' + i % 10);
  return text;
}

// Works on whole strings, so it repeats a script key such as {Down} as well as a box-drawing
// character that takes several bytes.
std::string repeated(const std::string& key, int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) keys += key;
  return keys;
}

// One row of the typing table: the state before the keys, the script, and the state after it.
// cursor is the column inside the visible field and offset the number of characters scrolled off
// at the left, so offset + cursor is the position in the text.
struct TypingCase {
  const char* name;
  std::string text;
  int width;
  int start;
  bool insert;
  std::string keys;
  std::string expected;
  int cursor;
  int offset;
};

TEST(LineInputTest, KeysChangeTheTextAndTheCursorAsTheyShould) {
  const std::string hundred = digits(100);
  // The long-line rows follow from offset + cursor. End on 100 characters in 78 columns gives
  // cursor 77 and offset 23, which is position 100. From there 77 Lefts bring the cursor to column
  // 0 and the 78th lowers the offset to 22. For Tab, "ab" at 2 is filled to 6, c moves on to 7,
  // the next Tab fills to 11, and d ends at 12.
  const std::vector<TypingCase> cases = {
      {"overwrite", "abc", 10, 1, false, "X", "aXc", 2, 0},
      {"insert", "abc", 10, 1, true, "X", "aXbc", 2, 0},
      {"overwrite at the end appends", "abc", 10, 3, false, "XY", "abcXY", 5, 0},
      {"Home skips leading spaces", "   x", 10, 0, false, "{End}{Home}y", "   y", 4, 0},
      {"Home on spaces only goes to the end", "   ", 10, 0, false, "{Home}", "   ", 3, 0},
      {"Backspace erases left of the cursor", "abcdef", 10, 3, false, "{Bksp}", "abdef", 2, 0},
      {"Backspace at column 0 erases under it", "abcdef", 10, 0, false, "{Bksp}", "bcdef", 0, 0},
      {"Del erases under the cursor", "abcdef", 10, 1, false, "{Del}", "acdef", 1, 0},
      {"Del at the end does nothing", "ab", 10, 2, false, "{Del}", "ab", 2, 0},
      {"Tab from column 0", "", 78, 0, false, "{Tab}", "      ", 6, 0},
      {"Tab stops at 6 and 11", "ab", 78, 2, false, "{Tab}c{Tab}d", "ab    c    d", 12, 0},
      {"Tab inserts even when overwriting", "abc", 78, 0, false, "{Tab}", "      abc", 6, 0},
      {"Tab past the right edge scrolls", "abcdefgh", 10, 8, false, "{Tab}", "abcdefgh   ", 9, 2},
      {"typing past the last column scrolls", "", 5, 0, true, "abcdefg", "abcdefg", 4, 3},
      {"End on a long line", hundred, 78, 0, false, "{End}", hundred, 77, 23},
      {"End then Home", hundred, 78, 0, false, "{End}{Home}", hundred, 0, 0},
      {"Left at column 0 scrolls back", hundred, 78, 0, false, "{End}" + repeated("{Left}", 78),
       hundred, 0, 22},
      {"Left at the very start does nothing", "abc", 10, 0, false, "{Left}", "abc", 0, 0},
      {"Right stops at the end", "ab", 10, 0, false, "{Right}{Right}{Right}", "ab", 2, 0},
      {"Right never passes the end of a scrolled line", hundred, 78, 0, false,
       "{End}{Bksp}{Bksp}{Right}{Right}", hundred.substr(0, 98), 75, 23},
      {"characters above z and control keys are refused", "abc", 10, 1, false, "{{}|{}}~\x01",
       "abc", 1, 0},
  };
  for (const TypingCase& c : cases) {
    LineInput input = pressed(LineInput(c.text, c.width, c.start, c.insert), c.keys);
    EXPECT_EQ(input.text, c.expected) << c.name;
    EXPECT_EQ(input.cursor, c.cursor) << c.name;
    EXPECT_EQ(input.offset, c.offset) << c.name;
  }
}

TEST(LineInputTest, RefusedKeysBeepAndEndingKeysSayHowTheInputEnded) {
  // A refused key must beep, keep the input open and leave the text alone. Each key gets a new
  // LineInput, so one key cannot hide the effect of another.
  for (const std::string& refused :
       {std::string("{"), std::string("|"), std::string("}"), std::string("~"), std::string("\x7f"),
        std::string("\x01"), std::string("\xe1"), key::extended(10),
        key::extended(static_cast<char>(133))}) {
    LineInput input("abc", 10, 0, false);
    LineKeyResult result = input.press(refused);
    EXPECT_TRUE(result.beep);
    EXPECT_FALSE(result.ended);
    EXPECT_EQ(input.text, "abc");
  }

  // What an ending key must leave behind: the kind of ending, the key kept in command, and the
  // cursor column. Enter and the two arrows leave command empty, while Esc, the function keys and
  // the page keys store themselves there.
  struct EndCase {
    std::string key;
    LineEnd end;
    std::string command;
    int cursor;
  };
  const std::vector<EndCase> ends = {
      {key::kEnter, LineEnd::kEnter, "", 0},
      {key::kDown, LineEnd::kDown, "", 2},
      {key::kUp, LineEnd::kUp, "", 2},
      {key::kEsc, LineEnd::kEsc, key::kEsc, 2},
      {key::kF1, LineEnd::kCommand, key::kF1, 2},
      {key::function(10), LineEnd::kCommand, key::function(10), 2},
      {key::kPgDn, LineEnd::kCommand, key::kPgDn, 2},
      {key::kPgUp, LineEnd::kCommand, key::kPgUp, 2},
  };
  for (const EndCase& c : ends) {
    // The input starts at column 2, so a cursor put back to 0 can be told from one left alone.
    LineInput input("abc", 10, 2, false);
    LineKeyResult result = input.press(c.key);
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.end, c.end);
    EXPECT_EQ(input.command, c.command);
    EXPECT_EQ(input.cursor, c.cursor);  // only Enter puts the cursor back to column 0
  }

  LineInput input("abc", 10, 0, false);
  // Ins reports the toggle in its result as well as changing insertMode, and a second press undoes
  // the first.
  EXPECT_TRUE(input.press(key::kIns).insertToggled);
  EXPECT_TRUE(input.insertMode);
  input.press(key::kIns);
  EXPECT_FALSE(input.insertMode);
}

TEST(LineInputTest, TheStartingColumnIsKeptWithinTheTextAndTheField) {
  // The start is limited twice: by the text length, so 7 in "abc" becomes 3, and by the last
  // column of the field, so 90 in a 78-column field becomes 77 even though the text has 100
  // characters.
  EXPECT_EQ(LineInput("abc", 10, 7, false).cursor, 3);
  EXPECT_EQ(LineInput(digits(100), 78, 90, false).cursor, 77);
  EXPECT_EQ(LineInput("", 78, 5, false).cursor, 0);
}

// ---------------------------------------------------------------------------------------
// The line table

TEST(EditBufferTest, LineCommandsMoveTheLinesAround) {
  const std::vector<std::string> abc = {"a", "b", "c"};
  EditBuffer inserted(abc);
  inserted.insertEmpty(2);
  EXPECT_EQ(inserted.lines(), (std::vector<std::string>{"a", "", "b", "c"}));

  EditBuffer duplicated(abc);
  duplicated.duplicate(2);
  EXPECT_EQ(duplicated.lines(), (std::vector<std::string>{"a", "b", "b", "c"}));

  EditBuffer removed(abc);
  removed.remove(2);
  EXPECT_EQ(removed.lines(), (std::vector<std::string>{"a", "c"}));

  EditBuffer last(abc);
  last.remove(3);
  last.extendTo(3);  // the cursor stays on line 3, which is now empty
  EXPECT_EQ(last.lines(), (std::vector<std::string>{"a", "b", ""}));

  EditBuffer only({"only"});
  // The table never gets down to zero lines here: removing the sole line leaves one empty line.
  only.remove(1);
  EXPECT_EQ(only.lines(), std::vector<std::string>{""});

  EditBuffer empty;
  EXPECT_EQ(empty.count(), 1);
  EXPECT_EQ(empty.line(5), "");
  empty.replace(3, "three");
  EXPECT_EQ(empty.lines(), (std::vector<std::string>{"", "", "three"}));
}

// ---------------------------------------------------------------------------------------
// The editor

std::string numberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// Runs KP0ED as a program, with a stand-alone main menu entry for it to leave to. A new fixture is
// built for each test, so files and settings do not pass from one test to the next.
class Kp0edTest : public ::testing::Test {
 protected:
  void SetUp() override {
    suite.programs.push_back(
        {"KP0000", "test main menu", ProgramKind::kSuite, &test::endsTheSuite});
  }
  // The file named by the calling program: WorkList(0) + StoreNumber = REPORT.001.
  test::SuiteRun editNamed(const std::string& keys) {
    // With function code 0 the editor opens the named file without asking, and F1 saves at once.
    // In editTyped, code 1 makes it ask for the name first, and F1 then opens the Save as
    // question.
    suite.context.FunctionCode = 0;
    suite.context.WorkList[0] = "REPORT.";
    suite.keys(keys);
    return suite.run("KP0ED");
  }
  // The file name typed by the operator.
  test::SuiteRun editTyped(const std::string& keys) {
    suite.context.FunctionCode = 1;
    suite.keys(keys);
    return suite.run("KP0ED");
  }
  void write(const std::string& name, const std::string& contents) {
    test::writeHostFile(suite.path(name), contents);
  }
  std::string read(const std::string& name) { return test::readHostFile(suite.path(name)); }
  static bool endedInMainMenu(const test::SuiteRun& run) {
    // The check for an empty list must come before back(), which is undefined on an empty vector.
    return run.status == 0 && !run.started.empty() && sameProgramName(run.started.back(), "KP0000");
  }

  test::HeadlessSuite suite;
};

TEST_F(Kp0edTest, ATypedNameOfANewFileIsAskedAboutThenEditedAndSaved) {
  auto asking = editTyped("");  // the script ends at the file name
  EXPECT_EQ(asking.status, 3);
  // 32 spaces centre the 15-character title in 80 columns. The expected row stops after the title,
  // so the attribute at column 80 is what shows that the title band reaches the right edge.
  EXPECT_EQ(asking.row(1), std::string(32, ' ') + "KPS LINE EDITOR");
  EXPECT_EQ(suite.screen.at(1, 80).attr, pairAttribute(suite.context, ColourPair::kTitle));
  EXPECT_TRUE(asking.shows("║  File Name [                         ]  ║"));

  // The file is already on disk while the question is still open, and the wrong answer costs
  // exactly one beep.
  auto question = editTyped("notes.txt{Enter}x");  // x is not an answer
  EXPECT_EQ(question.status, 3);
  EXPECT_TRUE(question.shows("New File E to Edit or Q to Quit"));
  EXPECT_FALSE(question.shows("File Name"));
  EXPECT_EQ(suite.speaker.log().size(), 1u);
  EXPECT_TRUE(test::hostFileExists(suite.path("notes.txt")));

  // The run before left notes.txt behind, empty, and the question still comes: the e answers it
  // and does not reach the text, which is why row 3 holds "hello" and not "ehello".
  auto editing = editTyped("notes.txt{Enter}ehello");
  EXPECT_EQ(editing.status, 3);
  EXPECT_FALSE(editing.shows("New File"));
  EXPECT_EQ(editing.row(2), "╔" + repeated("═", 78) + "╗");
  EXPECT_EQ(editing.row(3), "║hello" + std::string(73, ' ') + "║");
  EXPECT_EQ(editing.row(25),
            "F1-Exit  │  F3-Ln Ins  │  F4-Ln Del  │  ↑↓scroll  │  PgDn  │  PgUp  │  F5-Ln Dup");
  EXPECT_EQ(suite.screen.at(25, 1).attr, brightAttribute(suite.context));
  EXPECT_EQ(suite.screen.at(3, 2).attr, pairAttribute(suite.context, ColourPair::kWindow));
  // Column 1 is the border, so text starts at column 2, and five typed characters put the cursor
  // at 7.
  EXPECT_EQ(suite.screen.cursorColumn(), 7);
  EXPECT_TRUE(suite.screen.cursorVisible());

  // F1 asks for the name to save under, and Enter accepts the one already filled in.
  auto saved = editTyped("notes.txt{Enter}ehello{F1}{Enter}");
  EXPECT_TRUE(endedInMainMenu(saved)) << saved.failure;
  EXPECT_EQ(read("notes.txt"), "hello\r\n");
  // The temporary file used for saving must not outlive a successful save.
  EXPECT_FALSE(test::hostFileExists(suite.path(temporaryNameFor("notes.txt"))));
  EXPECT_TRUE(saved.shows("◄-WAIT-►"));
}

TEST_F(Kp0edTest, TheTitleIsInTheNormalColoursSwappedWhateverTheTitleColours) {
  // Own colours (/CU): the title pair is not the normal pair reversed.
  suite.context.NormalFg = 15;
  suite.context.NormalBg = 1;
  suite.context.TitleFg = 14;
  suite.context.TitleBg = 4;
  auto run = editTyped("");
  EXPECT_EQ(run.status, 3);
  // Normal is 15 on 1, so the title has to be 1 on 15 across the whole row. The title pair 14 on 4
  // is chosen to differ from that, otherwise the two could not be told apart.
  for (int column : {1, 40, 80})
    EXPECT_EQ(suite.screen.at(1, column).attr, attributeOf(1, 15)) << column;
  EXPECT_EQ(suite.screen.at(2, 1).attr, attributeOf(15, 1));
}

TEST_F(Kp0edTest, QuittingAtTheNewFileQuestionLeavesTheNewFileEmpty) {
  auto run = editTyped("new.txt{Enter}q");
  EXPECT_TRUE(endedInMainMenu(run)) << run.failure;
  EXPECT_TRUE(test::hostFileExists(suite.path("new.txt")));
  EXPECT_EQ(read("new.txt"), "");
}

TEST_F(Kp0edTest, AnEmptyFileNameShowsTheMessageAndTouchesNoFile) {
  // Three ways to end up without a name: Enter at once, Esc after typing, and spaces only. The
  // added x is the key that answers the message, and the empty disk log proves that nothing was
  // opened or created.
  for (const std::string& typed :
       {std::string("{Enter}"), std::string("abc{Esc}"), std::string("   {Enter}")}) {
    suite.disk.clearLog();
    auto run = editTyped(typed + "x");
    EXPECT_TRUE(endedInMainMenu(run)) << typed << run.failure;
    EXPECT_TRUE(run.shows("Invalid file name any key to return to menu...")) << typed;
    EXPECT_TRUE(suite.disk.log().empty()) << typed;
  }
  suite.disk.clearLog();
  suite.context.StoreNumber.clear();
  suite.context.WorkList[0].clear();
  // Here the name comes from the context, and both of its parts are empty. The script holds just
  // the x for the message, so a prompt for the name would swallow it and the run would not reach
  // the menu.
  suite.context.FunctionCode = 2;
  suite.keys("x");
  auto run = suite.run("KP0ED");
  EXPECT_TRUE(endedInMainMenu(run)) << run.failure;
  EXPECT_TRUE(run.shows("Invalid file name any key to return to menu..."));
  EXPECT_TRUE(suite.disk.log().empty());
}

TEST_F(Kp0edTest, ALongFileIsEditedAndSavedWithAllItsLines) {
  write("REPORT.001", numberedLines(1200));
  // 57 pages down put line 1198 on top; two lines down is the last line.
  auto run = editNamed(repeated("{PgDn}", 57) + "{Down}{Down}Z{PgUp}{F3}first{F1}");
  EXPECT_TRUE(endedInMainMenu(run)) << run.failure;

  std::string expected = numberedLines(1200);
  expected.replace(expected.rfind("line 1200"), 1, "Z");
  // PgUp goes up a page on the same row: from line 1200 to line 1179, where the new
  // line goes in.
  size_t at = expected.find("line 1179\r\n");
  expected.insert(at, "first\r\n");
  EXPECT_EQ(read("REPORT.001"), expected);
}

TEST_F(Kp0edTest, EscThrowsAwayOnlyTheChangesOfThatLine) {
  write("REPORT.001", "one\r\ntwo\r\nthree\r\n");
  // Esc drops the XX typed on "two" and also moves on to the next line, so YY lands on "three" and
  // gives "YYree". The X on the first line was kept when Down left it.
  auto run = editNamed("{End}X{Down}XX{Esc}{Home}YY{F1}");
  EXPECT_TRUE(endedInMainMenu(run)) << run.failure;
  EXPECT_EQ(read("REPORT.001"), "oneX\r\ntwo\r\nYYree\r\n");
}

TEST_F(Kp0edTest, LineCommandsInsertDeleteAndDuplicate) {
  struct Case {
    std::string file;
    std::string keys;
    std::string saved;
  };
  // A line command first stores the line being edited: X followed by F5 gives two lines "X", not
  // "X" and "b". The last row checks that Down on the final line adds nothing.
  const std::vector<Case> cases = {
      {"only\r\n", "{F4}{F1}", "\r\n"},  // the only line: one empty line stays
      {"a\r\nb\r\nc\r\n", "{Down}{F4}{F1}", "a\r\nc\r\n"},
      {"a\r\nb\r\nc\r\n", "{Down}{Down}{F4}{F1}", "a\r\nb\r\n\r\n"},  // the last line empties
      {"a\r\nb\r\n", "{Down}{F3}new{F1}", "a\r\nnew\r\nb\r\n"},
      {"a\r\nb\r\n", "{Down}X{F5}{Up}{F1}", "a\r\nX\r\nX\r\n"},
      {"a\r\nb\r\n", "{Down}{F5}{Down}{Down}{F1}", "a\r\nb\r\nb\r\n"},
  };
  for (const Case& c : cases) {
    write("REPORT.001", c.file);
    auto run = editNamed(c.keys);
    EXPECT_TRUE(endedInMainMenu(run)) << c.keys << run.failure;
    EXPECT_EQ(read("REPORT.001"), c.saved) << c.keys;
  }
}

TEST_F(Kp0edTest, EnterOnTheLastLineAppendsALineAndTheDownArrowDoesNot) {
  struct Case {
    std::string keys;
    std::string saved;
  };
  const std::vector<Case> cases = {
      {"{Down}{Down}{Down}{F1}", "a\r\nb\r\n"},
      {"{Down}{Enter}{F1}", "a\r\nb\r\n\r\n"},
      {"{Down}{Enter}c{Enter}d{F1}", "a\r\nb\r\nc\r\nd\r\n"},
      {"{Enter}{Enter}{Up}{Up}{Up}{F1}", "a\r\nb\r\n\r\n"},
  };
  for (const Case& c : cases) {
    write("REPORT.001", "a\r\nb\r\n");
    auto run = editNamed(c.keys);
    EXPECT_TRUE(endedInMainMenu(run)) << c.keys << run.failure;
    EXPECT_EQ(read("REPORT.001"), c.saved) << c.keys;
  }
}

TEST_F(Kp0edTest, HomeGoesToTheFirstCharacterAfterTheLeadingSpaces) {
  write("REPORT.001", "   x\r\n");
  auto run = editNamed("{Home}");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(suite.screen.cursorColumn(), 5);  // column 2 is the text's first character
  EXPECT_EQ(suite.screen.cursorRow(), 3);

  auto saved = editNamed("{Home}y{F1}");
  EXPECT_TRUE(endedInMainMenu(saved)) << saved.failure;
  EXPECT_EQ(read("REPORT.001"), "   y\r\n");
}

TEST_F(Kp0edTest, BracesBarAndTildeCannotBeTyped) {
  write("REPORT.001", "abc\r\n");
  // {{} and {}} are how the script spells a literal brace, so four characters are typed and four
  // beeps are expected.
  auto run = editNamed("{{}|{}}~{F1}");
  EXPECT_TRUE(endedInMainMenu(run)) << run.failure;
  EXPECT_EQ(read("REPORT.001"), "abc\r\n");
  ASSERT_EQ(suite.speaker.log().size(), 4u);
  for (const Tone& tone : suite.speaker.log()) EXPECT_TRUE(tone.beep);
}

TEST_F(Kp0edTest, InsTogglesInsertModeAndTheCursorShape) {
  write("REPORT.001", "abc\r\ndef\r\n");
  editNamed("{Ins}");
  EXPECT_EQ(suite.screen.cursorStartLine(), 7);
  EXPECT_EQ(suite.screen.cursorEndLine(), 12);
  editNamed("{Ins}{Ins}");
  EXPECT_EQ(suite.screen.cursorStartLine(), 11);
  EXPECT_EQ(suite.screen.cursorEndLine(), 12);

  // Insert mode stays on from line to line.
  auto run = editNamed("{Right}X{Ins}Y{Down}{Home}Z{Ins}W{F1}");
  EXPECT_TRUE(endedInMainMenu(run)) << run.failure;
  // X overwrites b, then Y is inserted after it: "aXYc". On the second line Z is still inserted,
  // giving "Zdef", and after Ins the W overwrites d: "ZWef".
  EXPECT_EQ(read("REPORT.001"), "aXYc\r\nZWef\r\n");
}

TEST_F(Kp0edTest, TabInsertsSpacesToTheNextStop) {
  write("REPORT.001", "ab\r\n");
  auto run = editNamed("{End}{Tab}c{Tab}d{F1}");
  EXPECT_TRUE(endedInMainMenu(run)) << run.failure;
  EXPECT_EQ(read("REPORT.001"), "ab    c    d\r\n");
}

TEST_F(Kp0edTest, ALongLineScrollsSidewaysWhileItIsEdited) {
  const std::string hundred = digits(100);
  write("REPORT.001", hundred + "\r\nnext\r\n");
  auto atEnd = editNamed("{End}X");
  EXPECT_EQ(atEnd.status, 3);
  // With X the line has 101 characters and the cursor stands behind it, at offset 24 and column
  // 77. The window shows 76 digits, the X and one blank, 78 in all, and the screen cursor is at 77
  // + 2 = 79.
  EXPECT_EQ(atEnd.row(3), "║" + hundred.substr(24) + "X ║");
  EXPECT_EQ(atEnd.row(4), "║next" + std::string(74, ' ') + "║");
  EXPECT_EQ(suite.screen.cursorColumn(), 79);

  auto left = editNamed("{End}X{Down}");  // leaving the line shows it from its start
  EXPECT_EQ(left.row(3), "║" + hundred.substr(0, 78) + "║");

  auto saved = editNamed("{End}X{F1}");
  EXPECT_TRUE(endedInMainMenu(saved)) << saved.failure;
  EXPECT_EQ(read("REPORT.001"), hundred + "X\r\nnext\r\n");
}

TEST_F(Kp0edTest, PagesAndTheArrowsScrollTheTextArea) {
  write("REPORT.001", numberedLines(50));
  struct Case {
    std::string keys;
    std::string topRow;
  };
  const std::string downTwentyOne = repeated("{Down}", 21);
  const std::vector<Case> cases = {
      {"{PgDn}", "line 22"},
      {"{PgDn}{PgDn}", "line 43"},
      {"{PgDn}{PgDn}{PgDn}", "line 43"},  // no whole page left below
      {"{PgDn}{PgDn}{PgUp}", "line 22"},
      {"{PgDn}{PgUp}", "line 1"},
      {"{Up}", "line 1"},
      {downTwentyOne, "line 2"},
      {downTwentyOne + repeated("{Up}", 20), "line 2"},  // the cursor back on the top row
      {downTwentyOne + repeated("{Up}", 21), "line 1"},
  };
  for (const Case& c : cases) {
    auto run = editNamed(c.keys);
    EXPECT_EQ(run.status, 3) << c.keys;
    EXPECT_EQ(run.row(3), "║" + c.topRow + std::string(78 - c.topRow.size(), ' ') + "║") << c.keys;
  }
}

TEST_F(Kp0edTest, SaveAsWritesUnderTheNewNameAndEscKeepsTheOldOne) {
  write("a.txt", "a\r\n");
  // The five Bksp keys clear the offered name "a.txt" before the new one is typed. The edit must
  // go to b.txt alone.
  auto renamed = editTyped("a.txt{Enter}Z{F1}{End}{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}b.txt{Enter}");
  EXPECT_TRUE(endedInMainMenu(renamed)) << renamed.failure;
  EXPECT_EQ(read("a.txt"), "a\r\n");
  EXPECT_EQ(read("b.txt"), "Z\r\n");

  auto asking = editTyped("a.txt{Enter}Z{F1}");
  EXPECT_EQ(asking.status, 3);
  EXPECT_TRUE(asking.shows("║    Save as [a.txt                    ]  ║"));

  // Esc at the Save as question gives up the new name, not the save: the Y is written to a.txt.
  auto kept = editTyped("a.txt{Enter}Y{F1}other{Esc}");
  EXPECT_TRUE(endedInMainMenu(kept)) << kept.failure;
  EXPECT_EQ(read("a.txt"), "Y\r\n");
  EXPECT_FALSE(test::hostFileExists(suite.path("other")));
}

TEST(Kp0edFaultTest, ADiskFullWhileSavingLeavesTheOldFileWholeAndTakesTheErrorTrap) {
  const std::string original = numberedLines(1200);
  // Two moments of failure: the temporary file filling up after 5000 bytes, partway through a text
  // of about 12,000 bytes, and the very first write being refused.
  const std::vector<void (*)(test::FaultDisk&)> faults = {
      [](test::FaultDisk& disk) { disk.fillAfter(temporaryNameFor("REPORT.001"), 5000); },
      [](test::FaultDisk& disk) { disk.failWrite(1, err::kDiskFull); },
  };
  for (size_t i = 0; i < faults.size(); ++i) {
    // Each fault gets its own suite, so the files, the log and the fault setting of one case
    // cannot affect the next.
    test::HeadlessSuite suite;
    suite.programs.push_back(
        {"KP0000", "test main menu", ProgramKind::kSuite, &test::endsTheSuite});
    test::writeHostFile(suite.path("REPORT.001"), original);
    faults[i](suite.disk);
    suite.context.WorkList[0] = "REPORT.";
    suite.keys("{F3}new line{F1}{Enter}");  // Enter on the error screen
    auto run = suite.run("KP0ED");
    EXPECT_EQ(run.status, 0) << i << run.failure;
    ASSERT_FALSE(run.started.empty()) << i;
    EXPECT_TRUE(sameProgramName(run.started.back(), "KP0000")) << i;
    // The original must be intact byte for byte and the partial temporary file gone. Comparing
    // inside EXPECT_TRUE keeps both long texts out of the failure message.
    EXPECT_TRUE(test::readHostFile(suite.path("REPORT.001")) == original) << i;
    EXPECT_FALSE(test::hostFileExists(suite.path(temporaryNameFor("REPORT.001")))) << i;
    // Just the first 29 characters of the error log are compared, up to "LI"; what follows on the
    // line is left open.
    EXPECT_EQ(test::readHostFile(suite.path("KPDELOG")).substr(0, 29),
              "PROG KP0ed     ERROR   61  LI")
        << i;
  }
}

}  // namespace
}  // namespace kps
