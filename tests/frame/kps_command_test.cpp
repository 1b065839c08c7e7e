/*
 * Checks how kps reads its command line, its settings file and its context files, and what it
 * leaves behind when it ends. The KpsOptions tests call parseCommandOptions and applySettingsFile
 * in the test process, both filling a CommandOptions and returning a message if the input is
 * refused. The KpsCommand tests start the real executable through runKps in a temporary directory
 * and judge it by exit status and by the files found there. Statuses met here are 0 for a good
 * end, 1 for an output not written, 2 for a refused start, 3 for keys running out and 4 for a
 * store in use.
 */
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "frame/context.h"
#include "kps_command.h"
#include "platform/store_lock.h"
#include "support/headless_suite.h"
#include "support/temp_dir.h"

namespace kps {
namespace {

// Runs the kps executable in `dir`; returns its exit status.
int runKps(const test::TempDir& dir, const std::string& arguments) {
  // The directory is quoted but the arguments go to the shell as they are, so a caller quotes
  // values with blanks or braces itself and may use $(...). Relative file names resolve in `dir`.
  // Both redirections truncate, so out.txt and err.txt hold the last run's output and must be read
  // before the next run.
  std::string command = "cd '" + dir.path() + "' && '" KPS_EXECUTABLE "' " + arguments +
                        " </dev/null >out.txt 2>err.txt";
  int status = std::system(command.c_str());
  // system() gives a wait status, not an exit code, hence the macros. A shell that did not exit
  // normally yields -1, which no test expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(KpsOptions, ParsesOptionsThenTheStartUpCommandLine) {
  CommandOptions o;
  // The first word that is no option, /DECODE, starts the start-up command line; from there on
  // words are joined with a blank and no longer checked, so --not-an-option passes here although
  // --frobnicate is refused in the next test. The drive letter is given as `a` and filed under
  // 'A'.
  auto bad = parseCommandOptions({"--headless", "--keys", "a{Enter}", "--drive", "a=/fl", "--now",
                                  "12-21-1988 02:15:33", "/DECODE", "--not-an-option"},
                                 o);
  // The result holds a message when the arguments are refused and is empty on success, so false is
  // the good case here and in the tests below.
  ASSERT_FALSE(bad);
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.keys, "a{Enter}");
  EXPECT_EQ(o.drives.at('A'), "/fl");
  EXPECT_EQ(o.commandLine, "/DECODE --not-an-option");
  CommandOptions dashes;
  // A bare -- ends the options and is itself dropped, so --run becomes text although it is a known
  // option.
  ASSERT_FALSE(parseCommandOptions({"--", "--run", "x"}, dashes));
  EXPECT_EQ(dashes.commandLine, "--run x");
}

TEST(KpsOptions, RefusesUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The three drive cases fail for different reasons: AB has no '=', 1 is not a letter, and A=
  // names no directory. The second case shows that a valid option ahead does not hide the missing
  // value of the last one.
  const Case cases[] = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"--keys"}, "--keys needs a value"},
      {{"--headless", "--context"}, "--context needs a value"},
      {{"--drive", "AB"}, "a drive is given as X=DIR, not 'AB'"},
      {{"--drive", "1=/x"}, "a drive is given as X=DIR, not '1=/x'"},
      {{"--drive", "A="}, "a drive is given as X=DIR, not 'A='"},
      {{"--run"}, "--run needs a value"},
  };
  for (const Case& c : cases) {
    CommandOptions o;
    auto bad = parseCommandOptions(c.args, o);
    // An assertion, not an expectation, because *bad below must not be read from an empty result;
    // a failure leaves the whole test, not just this case.
    ASSERT_TRUE(bad) << c.args[0];
    EXPECT_EQ(*bad, c.message);
  }
}

TEST(KpsOptions, RefusesAMalformedSettingsFileNamingTheLine) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"printer = x\ncolour = blue\n", "kps.conf line 2: unknown setting 'colour'"},
      {"drive A\n", "kps.conf line 1: expected 'name = value'"},
      {"# a comment\n\ndrive AB = /x\n", "kps.conf line 3: unknown setting 'drive ab'"},
      {"drive 1 = /x\n", "kps.conf line 1: unknown setting 'drive 1'"},
  };
  for (const Case& c : cases) {
    CommandOptions o;
    auto bad = applySettingsFile(c.text, o);
    ASSERT_TRUE(bad) << c.text;
    EXPECT_EQ(*bad, c.message);
  }
}

TEST(KpsOptions, SettingsFileFillsWhatOptionsLeaveOpen) {
  CommandOptions o;
  // Stands for a --drive option already parsed. The file is applied afterwards and fills gaps
  // only: its drive A is dropped in favour of /given, while its drive b, which nobody has set,
  // lands under 'B'.
  o.drives['A'] = "/given";
  ASSERT_FALSE(
      applySettingsFile("# store settings\ndrive A = /conf-a\nDrive b=/conf-b\n"
                        "printer = lpt.txt\noffice = host=h user=office_store_001\n"
                        "Office Password File = office.pw\n",
                        o));
  // The line is split at its first '=' alone; the later ones belong to the value, so "office =
  // host=h user=office_store_001" keeps both of its pairs.
  EXPECT_EQ(o.office, "host=h user=office_store_001");
  EXPECT_EQ(o.officePasswordFile, "office.pw");
  EXPECT_EQ(o.drives.at('A'), "/given");
  EXPECT_EQ(o.drives.at('B'), "/conf-b");
  EXPECT_EQ(o.printer, "lpt.txt");
  auto bad = applySettingsFile("printer = x\ncolour = blue\n", o);
  ASSERT_TRUE(bad);
  EXPECT_NE(bad->find("line 2"), std::string::npos);
}

TEST(KpsOptions, SettingsOfTheDataOutCommandsAreLeftToThem) {
  // One kps.conf serves several commands, so names that kps does not use itself must be accepted
  // without a message; refusing them would stop kps in a store that has mail set up.
  CommandOptions o;
  EXPECT_FALSE(applySettingsFile(
      "report pdf = yes\nSMTP Server = smtp://127.0.0.1:2525\nsmtp from = a@b\nsmtp to = c@d\n"
      "smtp user = u\nsmtp password file = pw\nsmtp tls = none\njournal folder = J\n"
      "office = dbname=x\ndrive A = /a\n",
      o));
  EXPECT_EQ(o.drives.at('A'), "/a");
  EXPECT_TRUE(o.printer.empty());
  // The whole name has to match: 'smtp password file' is known, 'smtp password' is not. The exact
  // comparison below also pins that the message quotes the name and not the value.
  auto bad = applySettingsFile("smtp password = secret\n", o);
  ASSERT_TRUE(bad);
  EXPECT_EQ(*bad, "kps.conf line 1: unknown setting 'smtp password'");
}

// The terminal's switches: an option, or its setting in kps.conf; a setting cannot switch
// back what an option asked for.
TEST(KpsOptions, TerminalSwitchesFromOptionsAndSettings) {
  CommandOptions given;
  ASSERT_FALSE(parseCommandOptions({"--no-mouse", "--ascii", "--hide-cursor", "/P"}, given));
  EXPECT_TRUE(given.noMouse && given.ascii && given.hideCursor);
  EXPECT_EQ(given.commandLine, "/P");
  // Each setting here says the opposite of the option given, and all three switches must stay on.
  // Values are matched without regard to case, as Unicode here and ASCII below show.
  ASSERT_FALSE(applySettingsFile("mouse = yes\nglyphs = Unicode\ncursor = show\n", given));
  EXPECT_TRUE(given.noMouse && given.ascii && given.hideCursor);

  CommandOptions set;
  ASSERT_FALSE(applySettingsFile("mouse = no\nglyphs = ASCII\ncursor = hide\n", set));
  EXPECT_TRUE(set.noMouse && set.ascii && set.hideCursor);
  CommandOptions usual;
  ASSERT_FALSE(applySettingsFile("mouse = yes\nglyphs = unicode\ncursor = show\n", usual));
  EXPECT_FALSE(usual.noMouse || usual.ascii || usual.hideCursor);

  CommandOptions bad;
  // A value outside the two allowed words is an error and not a silent default; the message quotes
  // both the setting and the value as written.
  EXPECT_EQ(applySettingsFile("printer = x\nmouse = off\n", bad),
            "kps.conf line 2: 'mouse' is yes or no, not 'off'");
  EXPECT_EQ(applySettingsFile("glyphs = cp437\n", bad),
            "kps.conf line 1: 'glyphs' is unicode or ascii, not 'cp437'");
}

TEST(KpsOptions, SettingsWithAnEmptyValueAreRefusedAsOnTheCommandLine) {
  // An empty directory would map the drive to the host's root.
  for (const char* text : {"drive C =\n", "drive c=   \t\n", "printer =\n",
                           "drive C =   # comment\n", "printer =\t#LPT1.TXT\n"}) {
    // Blanks, tabs and a trailing comment do not count as a value. In "printer =\t#LPT1.TXT" the #
    // after the tab opens a comment, so the name behind it is never taken as the printer.
    CommandOptions o;
    auto bad = applySettingsFile(text, o);
    ASSERT_TRUE(bad) << text;
    EXPECT_NE(bad->find("line 1"), std::string::npos) << *bad;
    EXPECT_NE(bad->find("needs a value"), std::string::npos) << *bad;
  }
  CommandOptions o;
  EXPECT_TRUE(parseCommandOptions({"--drive", "C="}, o));
}

TEST(KpsCommand, FilesOfTheCommandThatAreNoFilesOrTooLargeAreRefusedAtOnce) {
  test::TempDir dir;
  // /dev/zero never reaches an end, so the kind of file has to be checked before reading; a plain
  // read to the end would not return.
  EXPECT_EQ(runKps(dir, "--headless --run KP0VP --context /dev/zero"), 2);
  EXPECT_NE(test::readHostFile(dir.file("err.txt")).find("not a regular file"), std::string::npos);
  ::mkdir(dir.file("kps.conf").c_str(), 0755);
  EXPECT_EQ(runKps(dir, "--headless --run KP0VP"), 2);
  EXPECT_NE(test::readHostFile(dir.file("err.txt")).find("cannot read kps.conf"),
            std::string::npos);
  ::rmdir(dir.file("kps.conf").c_str());
  // A line of # signs is a valid comment, so the size is the one thing that can be refused in this
  // file.
  test::writeHostFile(dir.file("kps.conf"), std::string(100'000, '#'));
  EXPECT_EQ(runKps(dir, "--headless --run KP0VP"), 2);
  EXPECT_NE(test::readHostFile(dir.file("err.txt")).find("larger than"), std::string::npos);
}

TEST(KpsCommand, ASecondRunOnAStoreIsRefusedNamingTheRunThatHasIt) {
  test::TempDir dir;
  test::writeHostFile(dir.file("in.txt"), writeContextText(test::startedContext()));
  {
    std::string refusal;
    // The test process takes the lock itself, under a made-up holder text that kps must quote
    // back. `held` lives to the end of the inner block; leaving the block gives the lock back,
    // which the second run depends on.
    auto held = StoreLock::acquire(dir.path(), "process 4242 (kps /DECODE)", refusal);
    ASSERT_TRUE(held) << refusal;
    EXPECT_EQ(runKps(dir, "--headless --run KP0VP --context in.txt --context-out c.txt"), 4);
    const std::string err = test::readHostFile(dir.file("err.txt"));
    EXPECT_NE(err.find("the store is in use by process 4242 (kps /DECODE)"), std::string::npos)
        << err;
    // The missing context output shows that the run was turned away before it could write its
    // results.
    EXPECT_FALSE(test::hostFileExists(dir.file("c.txt")));
    // The refused run says so in the run log, naming the run that has the store.
    const std::string log = test::readHostFile(dir.file("KPSRUN.LOG"));
    EXPECT_NE(log.find("not run: the store is in use by process 4242 (kps /DECODE)"),
              std::string::npos)
        << log;
  }
  // The same arguments as the refused run, so the released lock is the only difference between
  // status 4 and status 0.
  EXPECT_EQ(runKps(dir, "--headless --run KP0VP --context in.txt --context-out c.txt"), 0);
  EXPECT_FALSE(test::hostFileExists(dir.file(kStoreLockFile)));  // given back at the end
}

// A lock file that cannot be made or written (a full disk) is a failure to start, not a
// store in use: nobody else has it.
TEST(KpsCommand, ALockFileThatCannotBeWrittenIsAFailureToStart) {
  test::TempDir dir;
  test::writeHostFile(dir.file("in.txt"), writeContextText(test::startedContext()));
  ::mkdir(dir.file(kStoreLockFile).c_str(), 0755);
  // A directory now sits where the lock file belongs, so the file cannot be made. This must end
  // with 2, not with the 4 of a store in use, or an operator would look for a run that does not
  // exist.
  EXPECT_EQ(runKps(dir, "--headless --run KP0VP --context in.txt"), 2);
  const std::string err = test::readHostFile(dir.file("err.txt"));
  EXPECT_NE(err.find("cannot start: cannot make the lock file"), std::string::npos) << err;
  EXPECT_EQ(err.find("in use"), std::string::npos) << err;
}

TEST(KpsCommand, AStartUpFailureShowsItsMessageAndEndsWithStatusTwo) {
  test::TempDir dir;
  // The drive file starts with a path two levels up, padded with blanks to 128 bytes. Its presence
  // also makes the directory count as a store; without it kps would end with 2 as well, but for
  // holding no store.
  std::string drives = "..\\..\\";
  drives.resize(128, ' ');
  test::writeHostFile(dir.file("KPD000"), drives);
  EXPECT_EQ(runKps(dir, "--headless --screen-out s.txt"), 2);
  EXPECT_NE(test::readHostFile(dir.file("s.txt")).find("path climbs above its root"),
            std::string::npos)
      << test::readHostFile(dir.file("s.txt"));
  EXPECT_NE(test::readHostFile(dir.file("err.txt")).find("path climbs above its root"),
            std::string::npos);
}

TEST(KpsCommand, AStartUpMessageQuotingTheCommandLineShowsControlBytesEscaped) {
  test::TempDir dir;
  // A demo store is needed for start-up to get as far as the program name; an empty directory is
  // refused earlier with the same status 2.
  ASSERT_EQ(std::system(("'" KPS_DEMO_EXECUTABLE "' '" + dir.path() + "' >/dev/null").c_str()), 0);
  // The shell's printf turns \033 into a real escape byte inside the argument. The message must
  // show it as the four printable characters \x1B, so that quoting the name cannot clear the
  // terminal.
  EXPECT_EQ(runKps(dir, "--headless \"$(printf '/P,,,,X\\033[2JY')\""), 2);
  EXPECT_NE(test::readHostFile(dir.file("err.txt"))
                .find("kps: start-up: there is no program X\\x1B[2JY to start"),
            std::string::npos)
      << test::readHostFile(dir.file("err.txt"));
}

TEST(KpsCommand, AProgramRefusingToRunEndsAtOnceTouchingNoFile) {
  test::TempDir dir;
  EXPECT_EQ(runKps(dir, "--headless --run KP0FIN1 --context-out c.txt --screen-out s.txt"), 0);
  std::string screen = test::readHostFile(dir.file("s.txt"));
  // 25 rows of 80 characters and a newline make 2025 bytes. The size is asserted first because
  // substr throws when its start lies beyond the end.
  ASSERT_EQ(screen.size(), 25u * 81u);
  for (int row = 0; row < 25; ++row)
    EXPECT_EQ(screen.substr(static_cast<size_t>(row) * 81, 81), std::string(80, ' ') + "\n");
  EXPECT_FALSE(test::hostFileExists(dir.file("KPDELOG")));
  EXPECT_FALSE(test::hostFileExists(dir.file("KPSRUN.LOG")));
  EXPECT_FALSE(test::hostFileExists(dir.file("LPT1.TXT")));
}

TEST(KpsCommand, AContextSurvivesTheRoundTripThroughTheCommandByteForByte) {
  test::TempDir dir;
  SharedContext context = test::startedContext();
  // The length is given because the text begins with a NUL, which would otherwise end it at once.
  // With the 0xFF byte and the percent sign it tests how the context text carries bytes that are
  // not plain characters.
  context.ParamText1 = std::string("\0\xff%x", 4);
  context.WorkList[102] = std::string(32767, 'w');
  context.DeviceTable[32][11] = "z";
  context.SortCount = 2;
  // The lists are used from index 1, so a count of 2 goes with three entries and entry 0 is a
  // filler.
  context.SortKeys = {"", "k1", "k2"};
  context.RecordOrder = {0, 2, 1};
  std::string text = writeContextText(context);
  test::writeHostFile(dir.file("in.txt"), text);
  // The redirect stand-in ends the suite without changing a slot.
  EXPECT_EQ(runKps(dir, "--headless --run KP0VP --context in.txt --context-out out.txt"), 0);
  // The text read in and written out again must equal the input exactly, so a slot that is lost,
  // reordered or written another way fails here.
  EXPECT_EQ(test::readHostFile(dir.file("out.txt")), text);
}

TEST(KpsCommand, AMalformedContextIsRefusedNamingTheLine) {
  test::TempDir dir;
  test::writeHostFile(dir.file("bad.txt"), "SuiteMode=2\nNoSuchSlot=1\n");
  EXPECT_EQ(runKps(dir, "--headless --run KP0VP --context bad.txt"), 2);
  EXPECT_NE(test::readHostFile(dir.file("err.txt")).find("line 2"), std::string::npos);
}

TEST(KpsCommand, AHeadlessRunOutOfKeysStopsWithStatusThreeAndWritesItsOutputs) {
  test::TempDir dir;
  test::writeHostFile(dir.file("in.txt"), writeContextText(test::startedContext()));
  // No --keys are given, so the first key wait of KP0000 finds nothing to read and stops the run.
  // The outputs are written all the same, since they show where it stopped.
  EXPECT_EQ(runKps(dir,
                   "--headless --run KP0000 --context in.txt --screen-out s.txt "
                   "--context-out c.txt --tones-out t.txt"),
            3);
  EXPECT_TRUE(test::hostFileExists(dir.file("s.txt")));
  EXPECT_TRUE(test::hostFileExists(dir.file("c.txt")));
  EXPECT_TRUE(test::hostFileExists(dir.file("t.txt")));
}

TEST(KpsCommand, AContextThatCannotBeReadIsRefusedBeforeAnyProgramRuns) {
  test::TempDir dir;
  ::mkdir(dir.file("ctx").c_str(), 0755);  // a directory opens, but reads nothing
  EXPECT_EQ(runKps(dir, "--headless --run KP0VP --context ctx --context-out c.txt"), 2);
  EXPECT_NE(test::readHostFile(dir.file("err.txt")).find("cannot read ctx"), std::string::npos);
  EXPECT_FALSE(test::hostFileExists(dir.file("c.txt")));
}

TEST(KpsCommand, ATraceFileThatCannotBeWrittenIsAUsageError) {
  test::TempDir dir;
  // The directory nodir does not exist. A trace that cannot be opened gives 2, unlike the result
  // files in the next test, which give 1.
  EXPECT_EQ(runKps(dir, "--headless --run KP0VP --trace nodir/trace.txt"), 2);
  EXPECT_NE(test::readHostFile(dir.file("err.txt")).find("cannot write nodir/trace.txt"),
            std::string::npos);
}

TEST(KpsCommand, AnOutputThatCannotBeWrittenTurnsAGoodEndIntoAFailure) {
  test::TempDir dir;
  test::writeHostFile(dir.file("in.txt"), writeContextText(test::startedContext()));
  for (const char* option : {"--screen-out", "--tones-out", "--context-out"}) {
    std::string arguments =
        std::string("--headless --run KP0VP --context in.txt ") + option + " nodir/x.txt";
    // The same run ends with 0 when its outputs can be written, so the 1 comes from the failed
    // write alone.
    EXPECT_EQ(runKps(dir, arguments), 1) << option;
    EXPECT_NE(test::readHostFile(dir.file("err.txt")).find("cannot write nodir/x.txt"),
              std::string::npos)
        << option;
  }
}

// What the command says on its standard error, as a table: the arguments (and the files
// the store holds), the first line it writes; each is a usage error, status 2.
TEST(KpsCommand, UsageAndContextErrorsSayExactlyWhatIsWrong) {
  struct Case {
    std::string arguments;
    std::string message;
    std::vector<std::pair<std::string, std::string>> files;
  };
  // The single quotes are for the shell: they keep 'NO SUCH' one argument and protect the braces.
  // The position in an unclosed key name is that of its opening brace, counted from 1, so '{Enter'
  // is reported at character 1.
  const std::vector<Case> cases = {
      {"--frobnicate", "kps: unknown option --frobnicate", {}},
      {"--headless --keys", "kps: --keys needs a value", {}},
      {"--headless --drive AB", "kps: a drive is given as X=DIR, not 'AB'", {}},
      {"--headless --keys '{Nope}'", "kps: unknown key name {Nope} in key script", {}},
      {"--headless --keys '{Enter'", "kps: unclosed key name in key script at character 1", {}},
      {"--headless --now yesterday",
       "kps: --now takes \"MM-DD-YYYY HH:MM:SS\", not 'yesterday'",
       {}},
      {"--headless --run 'NO SUCH'", "kps: no program named 'NO SUCH'", {}},
      {"--headless --trace nodir/t.txt", "kps: cannot write nodir/t.txt", {}},
      {"--headless --run KP0VP --context missing.txt",
       "kps: cannot read missing.txt: No such file or directory",
       {}},
      {"--headless --run KP0VP",
       "kps: kps.conf line 3: 'drive c' needs a value",
       {{"kps.conf", "# settings\ndrive A = /media/a\ndrive C =\n"}}},
      {"--headless --run KP0VP --context bad.txt",
       "kps: bad.txt: context line 2: unknown slot name 'NoSuchSlot'",
       {{"bad.txt", "SuiteMode=2\nNoSuchSlot=1\n"}}},
      {"--headless --run KP0VP --context bad.txt",
       "kps: bad.txt: context line 1: not a 16-bit whole number",
       {{"bad.txt", "DeviceCount=1.5\n"}}},
      {"--headless --run KP0VP",
       "kps: kps.conf line 1: unknown setting 'colour'",
       {{"kps.conf", "colour = blue\n"}}},
      {"--headless --run KP0VP",
       "kps: kps.conf line 2: expected 'name = value'",
       {{"kps.conf", "printer = lpt.txt\ndrive A\n"}}},
  };
  for (const Case& c : cases) {
    // A new directory for each case, so a faulty kps.conf from one cannot be the reason another is
    // refused.
    test::TempDir dir;
    for (const auto& [name, contents] : c.files) test::writeHostFile(dir.file(name), contents);
    EXPECT_EQ(runKps(dir, c.arguments), 2) << c.arguments;
    std::string err = test::readHostFile(dir.file("err.txt"));
    // Only the first line is compared, and further output may follow it. Without a newline find
    // gives npos and substr takes the whole text.
    EXPECT_EQ(err.substr(0, err.find('\n')), c.message) << c.arguments;
  }
}

TEST(KpsCommand, UsageErrorsExitTwo) {
  test::TempDir dir;
  EXPECT_EQ(runKps(dir, "--headless --keys '{Nope}'"), 2);
  EXPECT_EQ(runKps(dir, "--headless --now yesterday"), 2);
  EXPECT_EQ(runKps(dir, "--headless --run 'NO SUCH'"), 2);
  // Asking for help is no error: it ends with 0 and writes to standard output, so out.txt is read
  // and not err.txt.
  EXPECT_EQ(runKps(dir, "--help"), 0);
  EXPECT_NE(test::readHostFile(dir.file("out.txt")).find("--context-out"), std::string::npos);
}

}  // namespace
}  // namespace kps
