/*
 * Checks how a start-up command line is split into options and parameters, and what a run of
 * KP0AUTO on it leaves behind: the shared context, the programs started and the files touched. The
 * parser tests call the functions directly. The others use a fixture that lays out a store with
 * one record in its store file, let the test change a file or a context slot, run KP0AUTO and
 * compare the result. suite.context is what a run starts from and run.context what it ends with,
 * so tests with several runs set suite.context afresh before each later one.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "frame/record_file.h"
#include "frame/runtime.h"
#include "frame/startup_parameters.h"
#include "platform/keys.h"
#include "support/headless_suite.h"

namespace kps {
namespace {

using Parameters = std::vector<std::string>;

// Each comma outside quotes starts a new parameter, so a list with n such commas gives n + 1
// parameters and an empty list still gives one. A quote character is replaced, not removed: "A,B"
// in quotes comes back as five characters, with a blank at each end.
TEST(StartupParameters, SplitAtCommasOutsideQuotesAndTurnQuotesIntoSpaces) {
  struct Case {
    const char* list;
    Parameters expected;
  };
  const Case cases[] = {
      {"", {""}},
      {"1,0,0,,KP0000", {"1", "0", "0", "", "KP0000"}},
      {"1,\"A,B\",3", {"1", " A,B ", "3"}},
      {"\"\"", {"  "}},
      {",", {"", ""}},
      {"X\"Y,Z", {"X Y,Z"}},  // a quote left open keeps the commas to the end
      {" A , B ", {" A ", " B "}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitParameterList(c.list), c.expected) << c.list;
}

// Options need no blank between them, as /MONO/CU shows, and the text straight after /P is
// parameter 1. The same words in lower case set nothing.
TEST(StartupParameters, OptionsAreFoundAnywhereInTheirOwnLetterCase) {
  StartupCommand all = parseStartupCommand("/DECODE /MONO/CU /KPS /P7,,,,KP0000");
  EXPECT_TRUE(all.suiteTitle && all.monochrome && all.customColours && all.decode);
  EXPECT_EQ(all.parameters, (Parameters{"7", "", "", "", "KP0000"}));

  StartupCommand lower = parseStartupCommand("/decode /mono /cu /kps /p1");
  EXPECT_FALSE(lower.suiteTitle || lower.monochrome || lower.customColours || lower.decode);
  EXPECT_EQ(lower.parameters, Parameters{""});  // no "/P": one empty parameter
  // Asking for a parameter past the end of the list gives an empty string, so callers need not
  // check the count first.
  EXPECT_EQ(lower.parameter(5), "");
}

// Holds a headless suite whose disk has the set-up files of a cold start. Tests overwrite single
// files or context slots before they call run.
class StartUpTest : public ::testing::Test {
 protected:
  // The registered programs end the suite as soon as they are entered, so run.started stops at the
  // program KP0AUTO handed control to. The data path is DATA\, which is why the store and device
  // files are written below that directory.
  void SetUp() override {
    for (const char* name : {"KP0000", "KP0850", "KP0COST", "KP0DQUE", "KP0PCPC"})
      suite.programs.push_back({name, "arrival", ProgramKind::kSuite, &test::endsTheSuite});
    suite.context = SharedContext{};  // a cold start
    writeDriveSpecification("DATA\\", "B:\\", "", "D:\\X");
    writeSystemParameters();
    writeStores({"001"});
  }

  // The four paths lie in 20-byte columns of a single 128-byte record. The cold start test expects
  // them back in DataPath, DrivePath2, ProgramPath and DrivePath4 without the padding.
  void writeDriveSpecification(const std::string& data, const std::string& second,
                               const std::string& programs, const std::string& fourth) {
    RecordFile drives(suite.hostDisk, "KPD000", 128);
    Record spec(std::string(128, ' '));
    spec.setText(0, 20, data);
    spec.setText(20, 20, second);
    spec.setText(40, 20, programs);
    spec.setText(60, 20, fourth);
    drives.write(1, spec);
  }

  void writeSystemParameters() {
    RecordFile parameters(suite.hostDisk, "KPD111", 256);
    Record record(256);
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the A, B, C and D would become part of \x0f. The pieces at offsets 0 and 40 come back joined
    // as the twelve characters of PrinterCodes.
    record.setText(0, 6,
                   "\x1b\x0f"
                   "ABCD");
    record.setText(40, 6,
                   "\x12"
                   "EFGHI");
    const int16_t colours[] = {15, 1, 0, 3, 14, 2};
    // Two-byte integers at offsets 25, 27 and so on up to 35; the last ends at byte 36, clear of
    // the text at 40.
    for (size_t i = 0; i < 6; ++i) record.setInteger(25 + 2 * i, colours[i]);
    parameters.write(1, record);
  }

  void writeStores(const std::vector<std::string>& numbers) {
    if (!suite.hostDisk.isDirectory("DATA")) suite.hostDisk.makeDirectory("DATA");
    RecordFile stores(suite.hostDisk, "DATA\\KPD050", 256);
    // Emptying the file first lets a test replace the store SetUp wrote; without it,
    // writeStores({}) would leave 001 in place.
    stores.truncate(0);
    uint64_t n = 0;
    for (const std::string& number : numbers) {
      Record store(std::string(256, ' '));
      store.setText(0, 3, number);
      store.setText(38, 30, "MAIN STREET");
      // Record numbers start at 1, hence the increment before the write.
      stores.write(++n, store);
    }
  }

  void writeDevices(size_t count) {
    RecordFile devices(suite.hostDisk, "DATA\\KPDPCT", 128);
    for (uint64_t n = 1; n <= count; ++n) {
      // The dots make a change to any byte other than the flag at offset 14 visible when the file
      // is compared afterwards.
      Record device(std::string(128, '.'));
      device.setText(14, 1, "N");
      devices.write(n, device);
    }
  }

  // Finds the name anywhere in a log entry, so a path such as DATA\KPD050 matches KPD050. The
  // fixture writes through hostDisk, which does not show up in this log; only what the run does is
  // seen.
  bool opened(const std::string& name) const {
    const auto& log = suite.disk.log();
    return std::any_of(log.begin(), log.end(), [&](const std::string& entry) {
      return entry.find(name) != std::string::npos;
    });
  }

  test::HeadlessSuite suite;
};

// Parameters 1, 2 and 3 arrive in FunctionCode, ParamValue2 and Phase, and the fifth names the
// program to start.
TEST_F(StartUpTest, AColdStartFillsTheContextAndHandsControlToParameterFive) {
  auto run = suite.run("KP0AUTO", "/P1,0,0,,KP0000");
  ASSERT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(run.started, (Parameters{"KP0AUTO", "KP0000"}));
  const SharedContext& ctx = run.context;
  EXPECT_EQ(ctx.FunctionCode, 1);
  EXPECT_EQ(ctx.ParamValue2, 0);
  EXPECT_EQ(ctx.Phase, 0);
  EXPECT_EQ(ctx.Revision, "4.0:003");
  EXPECT_EQ(ctx.SuiteMode, 2);
  EXPECT_EQ(ctx.ExitKey, key::kF1);
  EXPECT_EQ(ctx.FunctionKey3, key::function(3));
  EXPECT_EQ(ctx.HelpKey, "*&|^");
  EXPECT_EQ(ctx.KeyboardType, "I");
  EXPECT_EQ(ctx.DataPath, "DATA\\");
  EXPECT_EQ(ctx.DrivePath2, "B:\\");
  EXPECT_EQ(ctx.ProgramPath, "");
  EXPECT_EQ(ctx.DrivePath4, "D:\\X");
  EXPECT_EQ(ctx.PrinterCodes,
            "\x1b\x0f"
            "ABCD\x12"
            "EFGHI");
  EXPECT_EQ(ctx.StoreNumber, "001");
  EXPECT_EQ(ctx.StoreRecord, 1);
  // Built from two blanks, the store number, a dash and the name with its padding.
  EXPECT_EQ(ctx.StoreTitle, "  001-MAIN STREET                   ");
  EXPECT_EQ(ctx.OptionFlags, "\xff");
  EXPECT_EQ(ctx.ModeFlags, std::string(29, ' '));
  EXPECT_EQ(ctx.ReportRequest, "");
  // The colour adapter's values.
  EXPECT_EQ((std::vector<float>{ctx.NormalFg, ctx.NormalBg, ctx.TitleFg, ctx.TitleBg, ctx.WindowFg,
                                ctx.WindowBg, ctx.WindowFrameFg, ctx.WindowFrameBg}),
            (std::vector<float>{1, 7, 7, 1, 1, 7, 1, 7}));
}

// A number is read as far as it goes and the rest dropped: " 12.5x" gives 12.5, "-3E2" gives -300
// and "7th" gives 7. Parameters 6 and 7 are kept as text, with the quotes turned into blanks and
// the quoted comma intact.
TEST_F(StartUpTest, ParametersGoToTheirSlotsWithTheirLeadingNumbers) {
  auto run = suite.run("KP0AUTO", "/KPS /P 12.5x,-3E2,7th,ignored,KP0000,\"ONE, TWO\",SEVEN");
  ASSERT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(run.context.FunctionCode, 12.5f);
  EXPECT_EQ(run.context.ParamValue2, -300);
  EXPECT_EQ(run.context.Phase, 7);
  EXPECT_EQ(run.context.ParamText1, " ONE, TWO ");
  EXPECT_EQ(run.context.ParamText2, "SEVEN");
  EXPECT_EQ(run.context.RequestDate, 0);
  EXPECT_EQ(run.context.OptionFlags, "R");
}

// REPORT is parameter 8 and DAILY parameter 9. KP0COST is named in the fifth place but never
// entered.
TEST_F(StartUpTest, AReportRequestGoesToTheReportWriterInsteadOfParameterFive) {
  auto run = suite.run("KP0AUTO", "/P,,,,KP0COST,,,REPORT,DAILY");
  ASSERT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(run.started, (Parameters{"KP0AUTO", "KP0850"}));
  EXPECT_EQ(run.context.ReportRequest, "MEN     DAILY");
}

TEST_F(StartUpTest, ThePcPollingProgramIsToldToReturnToTheMainMenu) {
  // Preset to another program, so that KP0000 at the end can only come from the run.
  suite.context.ReturnProgram = "KP0DQUE";
  auto run = suite.run("KP0AUTO", "/P,,,,kp0pcpc");
  ASSERT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(run.started.back(), "kp0pcpc");
  EXPECT_EQ(run.context.ReturnProgram, "KP0000");
}

TEST_F(StartUpTest, CustomAndMonochromeColours) {
  auto custom = suite.run("KP0AUTO", "/CU /P,,,,KP0000");
  ASSERT_EQ(custom.status, 0) << custom.failure;
  const SharedContext& c = custom.context;
  // The file holds six colours for eight slots: the window frame repeats the window pair, 14 on 2.
  EXPECT_EQ((std::vector<float>{c.NormalFg, c.NormalBg, c.TitleFg, c.TitleBg, c.WindowFg,
                                c.WindowBg, c.WindowFrameFg, c.WindowFrameBg}),
            (std::vector<float>{15, 1, 0, 3, 14, 2, 14, 2}));

  // The adapter and the /MONO option are tried one at a time; either alone must give the same
  // colours.
  for (bool adapter : {true, false}) {
    suite.context = SharedContext{};
    suite.platform.monochrome = adapter;
    auto mono = suite.run("KP0AUTO", adapter ? "/P,,,,KP0000" : "/MONO /P,,,,KP0000");
    const SharedContext& m = mono.context;
    EXPECT_EQ((std::vector<float>{m.NormalFg, m.NormalBg, m.TitleFg, m.TitleBg, m.WindowFg,
                                  m.WindowBg, m.WindowFrameFg, m.WindowFrameBg}),
              (std::vector<float>{7, 0, 0, 7, 7, 0, 7, 0}))
        << "adapter " << adapter;
  }
}

TEST_F(StartUpTest, AnEmptyDriveSpecificationGetsABlankRecordAndEmptyPaths) {
  test::writeHostFile(suite.path("KPD000"), "");
  // With an empty data path the store file is looked for in the suite's own directory, not in
  // DATA. One all-blank record still counts as one store.
  test::writeHostFile(suite.path("KPD050"), std::string(256, ' '));  // store in "." now
  auto run = suite.run("KP0AUTO", "/P,,,,KP0000");
  ASSERT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(test::readHostFile(suite.path("KPD000")), std::string(128, ' '));
  EXPECT_EQ(run.context.DataPath, "");
  EXPECT_EQ(run.context.ProgramPath, "");
}

TEST_F(StartUpTest, MissingSetUpFilesAreCreatedAndConfigureNothing) {
  ::unlink(suite.path("KPD111").c_str());
  auto run = suite.run("KP0AUTO", "/CU /P,,,,KP0000");
  ASSERT_EQ(run.status, 0) << run.failure;
  EXPECT_TRUE(test::hostFileExists(suite.path("KPD111")));
  EXPECT_EQ(run.context.PrinterCodes, "");
  EXPECT_EQ(run.context.NormalFg, 1);  // "/CU" has no colours to take: the defaults stay
  EXPECT_EQ(run.context.TitleBg, 1);
}

TEST_F(StartUpTest, ReEntryReadsNoSetUpFileButChecksTheStoreAgain) {
  suite.context = test::startedContext();
  // Has to be set by hand, because a re-entry does not read KPD000 and so would not find the store
  // file.
  suite.context.DataPath = "DATA\\";
  suite.context.NormalFg = 15;  // custom colours of the first start
  suite.context.OptionFlags = "R234567890";
  // The devices are there so that leaving KPDPCT unopened is a result of the re-entry and not of a
  // missing file.
  writeDevices(2);
  auto run = suite.run("KP0AUTO", "/CU /DECODE /P,,,,KP0000");
  ASSERT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(run.started, (Parameters{"KP0AUTO", "KP0000"}));
  EXPECT_FALSE(opened("KPD000"));
  EXPECT_FALSE(opened("KPD111"));
  EXPECT_FALSE(opened("KPDPCT"));
  EXPECT_TRUE(opened("KPD050"));
  EXPECT_EQ(run.context.NormalFg, 1);  // reset to the defaults
  // Only the first character is replaced; the other nine survive the re-entry.
  EXPECT_EQ(run.context.OptionFlags,
            "\xff"
            "234567890");
  EXPECT_EQ(run.context.ModeFlags, std::string(29, ' '));
}

TEST_F(StartUpTest, DecodeMarksEveryDeviceAndStartsTheDecodeQueue) {
  writeDevices(3);
  std::string before = test::readHostFile(suite.path("DATA/KPDPCT"));
  auto run = suite.run("KP0AUTO", "/DECODE");
  ASSERT_EQ(run.status, 0) << run.failure;
  // The name is started in mixed case although it is registered as KP0DQUE: program names match
  // whatever their letter case.
  EXPECT_EQ(run.started, (Parameters{"KP0AUTO", "KP0dQUE"}));
  EXPECT_EQ(run.context.ModeFlags[3], 'A');
  std::string after = test::readHostFile(suite.path("DATA/KPDPCT"));
  ASSERT_EQ(after.size(), 3u * 128);
  for (size_t n = 0; n < 3; ++n) {
    // Record n + 1 starts at n * 128, so the second device's flag is byte 142. The old contents
    // get the same change, and then the files must agree in every byte.
    EXPECT_EQ(after[n * 128 + 14], 'Y') << "device " << n + 1;
    before[n * 128 + 14] = 'Y';
  }
  EXPECT_EQ(after, before);  // only the decode flags changed
}

// The mode flag is set even though there is no device to mark; only the jump to the decode queue
// is left out.
TEST_F(StartUpTest, DecodeWithoutDevicesGoesOnToTheNamedProgram) {
  auto run = suite.run("KP0AUTO", "/DECODE /P,,,,KP0000");
  ASSERT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(run.started, (Parameters{"KP0AUTO", "KP0000"}));
  EXPECT_EQ(run.context.ModeFlags[3], 'A');
}

TEST_F(StartUpTest, AStoreControlFileWithoutExactlyOneStoreEndsTheStartUp) {
  writeStores({});
  auto none = suite.run("KP0AUTO", "/P,,,,KP0000");
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.started, Parameters{"KP0AUTO"});
  EXPECT_EQ(none.context.StoreNumber, "XXX");
  EXPECT_EQ(none.context.ParamText2, "INVALID KPD050");
  EXPECT_EQ(none.context.StoreTitle, "No stores in system... Please check drive specifications.");
  EXPECT_TRUE(none.shows("No stores in system... Please check drive specifications."));
  EXPECT_EQ(none.failure, none.context.StoreTitle);

  // A fresh context makes the second run a cold start too, and the text printed next shows that
  // the screen is cleared before the message.
  suite.context = SharedContext{};
  suite.screen.print("left over");
  writeStores({"001", "002"});
  auto two = suite.run("KP0AUTO", "/P,,,,KP0000");
  EXPECT_EQ(two.status, 2);
  EXPECT_EQ(two.started, Parameters{"KP0AUTO"});
  EXPECT_EQ(two.row(1), "More than one store in control file");
  EXPECT_FALSE(two.shows("left over"));
}

TEST_F(StartUpTest, ABadCommandLineStopsInOrderWithAMessage) {
  struct Case {
    const char* commandLine;
    const char* message;
  };
  // A fifth parameter of blanks counts as none. Ten commas make eleven parameters. A path to a
  // registered program is not its name. 1E40 is beyond the range of a float, which ends near
  // 3.4E38.
  const Case cases[] = {
      {"", "no program to start"},
      {"/MONO", "no program to start"},
      {"/P1,2,3,4,  ,6", "no program to start"},
      {"/P,,,,KP0000,,,,,,X", "11 parameters after /P; at most 10 are allowed"},
      {"/P,,,,NOSUCH", "there is no program NOSUCH to start"},
      {"/P,,,,..\\KP0000", "there is no program ..\\KP0000 to start"},
      {"/P1E40,,,,KP0000", "parameter 1 is too large: 1E40"},
  };
  for (const Case& c : cases) {
    suite.context = SharedContext{};
    auto run = suite.run("KP0AUTO", c.commandLine);
    EXPECT_EQ(run.status, 2) << c.commandLine;
    EXPECT_EQ(run.started, Parameters{"KP0AUTO"}) << c.commandLine;
    EXPECT_NE(run.failure.find(c.message), std::string::npos)
        << c.commandLine << ": " << run.failure;
    EXPECT_TRUE(run.shows(c.message)) << c.commandLine;
  }
}

TEST_F(StartUpTest, TooManyParametersAreRefusedBeforeAnyFileIsOpened) {
  // Commas alone exceed the limit of ten, since empty parameters are counted as well.
  suite.run("KP0AUTO", "/P,,,,,,,,,,");
  EXPECT_TRUE(suite.disk.log().empty());
}

TEST_F(StartUpTest, AQuotedTargetNameIsStartedWithoutItsSpaces) {
  auto run = suite.run("KP0AUTO", "/P,,,,\"KP0000\"");
  ASSERT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(run.started, (Parameters{"KP0AUTO", "KP0000"}));
}

TEST_F(StartUpTest, RedirectCodeGoesToTheRedirectProgramBeforeAnyFile) {
  // The code outranks both /DECODE and the program named in the fifth parameter.
  suite.context.RedirectCode = "99";
  auto run = suite.run("KP0AUTO", "/DECODE /P,,,,KP0000");
  EXPECT_EQ(run.started, (Parameters{"KP0AUTO", "KP0VP"}));
  EXPECT_TRUE(suite.disk.log().empty());
}

}  // namespace
}  // namespace kps
