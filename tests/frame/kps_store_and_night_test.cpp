// The kps and kps-demo executables as a store manager and a night operator meet them:
// a new store, the command line, the night without a terminal and its exit status,
// printing through a command.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "frame/record_file.h"
#include "frame/setup_files.h"
#include "platform/disk.h"
#include "platform/host_disk.h"
#include "support/temp_dir.h"

namespace kps {
namespace {

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a shell command line in `dir` with no terminal (as cron does), keeping its output.
Ran runIn(const test::TempDir& dir, const std::string& commandLine) {
  std::string command = "cd '" + dir.path() + "' && " + commandLine + " </dev/null >'" +
                        dir.file(".out") + "' 2>'" + dir.file(".err") + "'";
  int status = std::system(command.c_str());
  Ran ran;
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ran.out = test::readHostFile(dir.file(".out"));
  ran.err = test::readHostFile(dir.file(".err"));
  return ran;
}

const std::string kKps = "'" KPS_EXECUTABLE "'";
const std::string kDemo = "'" KPS_DEMO_EXECUTABLE "'";

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Every file under a host directory with its contents, for "nothing changed" checks.
std::string treeOf(const std::string& path) {
  Ran listing;
  test::TempDir scratch;
  std::string command = "cd '" + path + "' && find . -type f | sort | xargs -r md5sum > '" +
                        scratch.file("tree") + "'";
  if (std::system(command.c_str()) != 0) return "?";
  return test::readHostFile(scratch.file("tree"));
}

TEST(NewStore, KpsDemoEmptyWritesTheSetUpFilesOfTheStoreNamed) {
  test::TempDir dir;
  Ran made = runIn(dir, kDemo + " --today 12-25-2026 --empty store --store 7 --name 'ELM STREET'");
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(contains(made.out, "empty store 007 \"ELM STREET\" written to store")) << made.out;
  HostDisk disk(dir.file("store"), {});
  for (const char* name :
       {"KPD000", "KPD111", "KPDELOG", "DATA\\KPD050", "DATA\\KPD010", "DATA\\KPDPCT",
        "DATA\\KPDPDATE", "DATA\\KPDHOUR.007", "DATA\\KPDAYSTK.007"})
    EXPECT_TRUE(disk.exists(name)) << name;
  // The bundled report templates, compiled.
  for (const char* name : {"DATA\\DAILYITM.RPT", "DATA\\DAILYITM.PRE", "DATA\\PTDFIN.PRE"})
    EXPECT_TRUE(disk.exists(name)) << name;
  EXPECT_TRUE(contains(made.out, "the bundled report templates are in store/DATA, compiled"));
  // No calendar, definitions or data yet.
  EXPECT_FALSE(disk.exists("DATA\\KPDFIN.007"));
  EXPECT_FALSE(disk.exists("DATA\\KPDDFINA.007"));
  RecordFile stores(disk, "DATA\\KPD050", setup::kStoreControlRecordLength);
  ASSERT_EQ(stores.recordCount(), 1u);
  Record store = stores.read(1);
  EXPECT_EQ(store.text(setup::kStoreControlNumber.offset, setup::kStoreControlNumber.width), "007");
  EXPECT_EQ(store.text(setup::kStoreControlLastPoll.offset, setup::kStoreControlLastPoll.width),
            "122426");
  EXPECT_EQ(store.text(setup::kStoreControlName.offset, 10), "ELM STREET");
  RecordFile devices(disk, "DATA\\KPDPCT", setup::kCommRecordLength);
  ASSERT_EQ(devices.recordCount(), 1u);
  EXPECT_EQ(devices.read(1).text(setup::kCommFields[setup::kStoreField].offset, 3), "007");

  // kps opens the main menu of the new store.
  Ran menu = runIn(dir, "cd store && " + kKps + " --screen-out ../menu.txt");
  EXPECT_EQ(menu.status, 3);  // waiting for a choice
  EXPECT_TRUE(contains(test::readHostFile(dir.file("menu.txt")), "Store:  007-ELM STREET"));
}

TEST(NewStore, KpsDemoRefusesADirectoryHoldingAStoreUnlessForced) {
  test::TempDir dir;
  ASSERT_EQ(runIn(dir, kDemo + " store").status, 0);
  std::string before = treeOf(dir.file("store"));
  for (const std::string& again : {kDemo + " store", kDemo + " --empty store --store 2 --name X"}) {
    Ran refused = runIn(dir, again);
    EXPECT_EQ(refused.status, 2) << again;
    EXPECT_TRUE(contains(refused.err, "already holds a store; nothing was written")) << refused.err;
    EXPECT_EQ(treeOf(dir.file("store")), before) << again;
  }
  Ran forced = runIn(dir, kDemo + " --force --empty store --store 2 --name 'X'");
  EXPECT_EQ(forced.status, 0) << forced.err;
}

TEST(NewStore, KpsDemoHelpAndUsageErrors) {
  test::TempDir dir;
  for (const char* help : {" --help", " -h"}) {
    Ran ran = runIn(dir, kDemo + help);
    EXPECT_EQ(ran.status, 0) << help;
    EXPECT_TRUE(contains(ran.out, "kps-demo --empty DIR --store NNN --name")) << help;
  }
  struct Case {
    const char* arguments;
    const char* says;
  } cases[] = {
      {"", "no directory given"},
      {"--empty d --store 1", "--empty needs --store NNN and --name"},
      {"--empty d --store 1000 --name X", "--store takes a store number 1 to 999"},
      {"--empty d --store 0 --name X", "--store takes a store number 1 to 999"},
      {"--empty d --store 1 --name ''", "--name takes up to 30 printable characters"},
      {"--empty d --store 1 --name 'ABCDEFGHIJKLMNOPQRSTUVWXYZ12345'", "up to 30"},
      {"--empty d --store 1 --name \"$(printf 'A\\033B')\"", "printable"},
      {"d --store 2", "--store NNN and --name \"NAME\" go together"},
      {"d --seed 0", "--seed takes a number 1 to 99999"},
      {"d --seed x1", "--seed takes a number 1 to 99999"},
      {"--close-day --today 12-22-2026 d", "--close-day takes only --seed"},
      {"--close-day --store 3 --name X d", "--close-day takes only --seed"},
      {"d e", "one directory only"},
      {"--frob d", "unknown option --frob"},
      {"--today 02-30-2026 d", "--today takes a date"},
  };
  for (const Case& c : cases) {
    Ran ran = runIn(dir, kDemo + " " + c.arguments);
    EXPECT_EQ(ran.status, 2) << c.arguments;
    EXPECT_TRUE(contains(ran.err, c.says)) << c.arguments << ": " << ran.err;
  }
  EXPECT_FALSE(test::hostFileExists(dir.file("d")));
}

TEST(KpsStoreDirectory, KpsInADirectoryWithoutAStoreWritesNothingAndSaysHowToMakeOne) {
  test::TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("empty").c_str(), 0755), 0);
  for (const char* arguments : {"", " /DECODE", " --headless /P,,,,KP0000"}) {
    Ran ran = runIn(dir, "cd empty && " + kKps + arguments);
    EXPECT_EQ(ran.status, 2) << arguments;
    EXPECT_TRUE(contains(ran.err,
                         "holds no store (none of KPD000, KPD111, KPD050 here); nothing was "
                         "written"))
        << ran.err;
    EXPECT_TRUE(contains(ran.err, "kps-demo --empty DIR --store 001 --name \"MAIN STREET\""));
    EXPECT_EQ(treeOf(dir.file("empty")), "") << arguments;
  }
}

TEST(KpsStoreDirectory, SystemParametersOrAStoreControlFileWithoutADriveFileMakeAStore) {
  struct Case {
    const char* name;
    bool storeControl;
    bool systemParameters;
    int status;        // 3: the main menu waits for a choice
    const char* says;  // on the screen
  } cases[] = {
      {"store control only", true, false, 3, "Store:  007-ELM STREET"},
      {"system parameters only", false, true, 2, "No stores in system"},
      {"both", true, true, 3, "Store:  007-ELM STREET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    HostDisk disk(dir.path(), {});
    if (c.storeControl) {
      RecordFile stores(disk, "KPD050", setup::kStoreControlRecordLength);
      Record store(std::string(setup::kStoreControlRecordLength, ' '));
      store.setText(setup::kStoreControlNumber.offset, 3, "007");
      store.setText(setup::kStoreControlName.offset, 10, "ELM STREET");
      stores.write(1, store);
    }
    if (c.systemParameters)
      test::writeHostFile(dir.file("KPD111"),
                          std::string(setup::kSystemParameterRecordLength, ' '));
    const Ran ran = runIn(dir, kKps + " --screen-out screen.txt");
    EXPECT_EQ(ran.status, c.status) << ran.err;
    EXPECT_FALSE(contains(ran.err, "holds no store")) << ran.err;
    EXPECT_TRUE(contains(test::readHostFile(dir.file("screen.txt")), c.says));
    // Start-up made the drive file with its blank record: every path empty.
    EXPECT_EQ(test::readHostFile(dir.file("KPD000")),
              std::string(setup::kDriveSpecRecordLength, ' '));
  }
}

TEST(KpsCommandLine, VersionHelpAndOptionsAfterTheStartUpCommandLine) {
  test::TempDir dir;
  Ran version = runIn(dir, kKps + " --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "kps 1.0\n");
  for (const char* help : {" -h", " --help"}) {
    Ran ran = runIn(dir, kKps + help);
    EXPECT_EQ(ran.status, 0) << help;
    EXPECT_TRUE(contains(ran.out, "usage: kps [options] [start-up command line]")) << help;
    EXPECT_TRUE(contains(ran.out, "/DECODE ")) << help;
  }
  ASSERT_EQ(runIn(dir, kDemo + " store").status, 0);
  // An option name after the command line is part of it, and said so on stderr.
  Ran late = runIn(
      dir, "cd store && " + kKps + " --headless /MONO --screen-out x /P1,0,0,,KP0COST --now=1");
  EXPECT_TRUE(contains(late.err,
                       "kps: --screen-out taken as part of the start-up command line; options go "
                       "first"))
      << late.err;
  EXPECT_TRUE(contains(late.err, "kps: --now=1 taken as part of the start-up command line"));
  EXPECT_FALSE(test::hostFileExists(dir.file("store/x")));
  // Any other word, even one with dashes, is the command line's own without a word.
  Ran words = runIn(dir, "cd store && " + kKps + " --headless /P,,,,KP0VP,--not-an-option");
  EXPECT_EQ(words.err, "") << words.err;
}

TEST(KpsCommandLine, APrinterCommandThatNamesNoProgramIsAUsageError) {
  test::TempDir dir;
  ASSERT_EQ(runIn(dir, kDemo + " store").status, 0);
  Ran option = runIn(dir, "cd store && " + kKps + " --printer '|  ' /DECODE");
  EXPECT_EQ(option.status, 2);
  EXPECT_TRUE(contains(option.err, "the printer command '  ' names no program")) << option.err;
  test::writeHostFile(dir.file("store/kps.conf"), "printer = |'unclosed\n");
  Ran setting = runIn(dir, "cd store && " + kKps + " /DECODE");
  EXPECT_EQ(setting.status, 2);
  EXPECT_TRUE(contains(setting.err, "names no program")) << setting.err;
  EXPECT_FALSE(test::hostFileExists(dir.file("store/KPSRUN.LOG")));
}

TEST(KpsCommandLine, AProgramRefusingToRunOutsideTheSuiteSaysSoOnStandardError) {
  test::TempDir dir;
  Ran ran = runIn(dir, kKps + " --headless --run KP0FIN1");
  EXPECT_EQ(ran.status, 0);
  EXPECT_TRUE(contains(ran.err, "KP0FIN1 runs only within the suite (SuiteMode is not 2)"))
      << ran.err;
}

class NightTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(runIn(dir, kDemo + " --today 12-25-2026 store").status, 0); }
  Ran night(const std::string& options = "") {
    return runIn(dir, "cd store && " + kKps + " " + options + " /DECODE");
  }
  std::string runLog() { return test::readHostFile(dir.file("store/KPSRUN.LOG")); }

  test::TempDir dir;
};

// The night as cron starts it: no terminal, no --headless. Status 0 is a night that
// completed, and the run log says so.
TEST_F(NightTest, WithoutATerminalTheNightRunsHeadlessByItselfAndEndsWithZero) {
  Ran ran = night();
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.err, "");
  EXPECT_TRUE(contains(runLog(), "P.O.S. decode and reporting sequence has ended..."));
  EXPECT_TRUE(contains(runLog(), "KP0DQUE   *** job ended normally")) << runLog();
}

TEST_F(NightTest, ANightThatFailsEndsWithFive) {
  // The financial file the posting needs cannot be opened: the trap, then its key wait.
  ASSERT_EQ(::unlink(dir.file("store/DATA/KPDFIN.001").c_str()), 0);
  ASSERT_EQ(::mkdir(dir.file("store/DATA/KPDFIN.001").c_str(), 0755), 0);
  Ran failed = night();
  EXPECT_EQ(failed.status, 5) << failed.err;
  EXPECT_TRUE(contains(failed.err, "an unattended job ended with an error")) << failed.err;
  EXPECT_TRUE(contains(runLog(), "KP0DQUE   *** job ended with error 75")) << runLog();
}

// A night that stops at a key wait says which program waits and what its screen shows,
// on standard error and in the run log's closing line (the main menu's last-job line);
// no key script was given, so none ran out.
TEST_F(NightTest, ANightStoppedAtAKeyWaitNamesTheProgramAndWhatItsScreenShows) {
  Ran stopped = night("--now '12-01-2026 02:00:00'");  // before the store's current date
  EXPECT_EQ(stopped.status, 3) << stopped.err;
  EXPECT_FALSE(contains(stopped.err, "key script")) << stopped.err;
  EXPECT_TRUE(
      contains(stopped.err,
               "kps: KP0FIN4 stopped at a key wait that nobody can answer in a headless "
               "run; its screen reads \"* * *  INCORRECT DATE ENCOUNTERED STORE [001]* * *\""))
      << stopped.err;
  EXPECT_TRUE(contains(runLog(),
                       "KP0DQUE   *** job stopped: waiting for a key; in KP0FIN4: * * *  INCORRECT "
                       "DATE ENCOUNTERED STORE [001]* * *\r\n"))
      << runLog();
  Ran scripted = night("--now '12-01-2026 02:00:00' --keys x");
  EXPECT_EQ(scripted.status, 3);
  // The key went to the refusal, and the main menu waited for the next one.
  EXPECT_TRUE(contains(scripted.err, "kps: the key script ran out while KP0000 waited for a key"))
      << scripted.err;
}

// A printer that is not ready at night: nobody can see to it, so the print job (the
// message for headquarters) is kept in a file of the store that the run log names, the
// night goes on to its summary reports, and the status says that printing failed.
TEST_F(NightTest, APrinterThatIsNotReadyAtNightKeepsThePrintJobAndTheNightGoesOnToFive) {
  std::string lp = dir.file("failing lp");
  test::writeHostFile(lp,
                      "#!/bin/sh\ncat > /dev/null\n"
                      "echo 'lp: The printer or class does not exist.' >&2\n"
                      "echo 'second line' >&2\nexit 1\n");
  ::chmod(lp.c_str(), 0755);
  test::writeHostFile(dir.file("store/kps.conf"), "printer = |'" + lp + "' -d front\n");
  Ran failed = night();
  EXPECT_EQ(failed.status, 5) << failed.err;
  EXPECT_TRUE(contains(failed.err, "kept in PRINT001.PRN")) << failed.err;
  const std::string log = runLog();
  EXPECT_TRUE(contains(log, "* * * P R I N T E R   N O T   R E A D Y * * *"));
  EXPECT_TRUE(contains(log, "KP0DQUE   printer command '" + lp +
                                "' -d front ended with status 1: lp: The printer or class "
                                "does not exist.\r\n"))
      << log;
  EXPECT_TRUE(contains(log, "the print job is kept in PRINT001.PRN")) << log;
  EXPECT_TRUE(contains(log, "KP0RQUE   System summary reports are done...")) << log;
  EXPECT_TRUE(contains(log,
                       "KP0DQUE   *** job ended with printer not ready; printing kept in "
                       "PRINT001.PRN"))
      << log;
  EXPECT_TRUE(contains(test::readHostFile(dir.file("store/PRINT001.PRN")),
                       "Message to Headquarters Report"));

  // A print command that never ends is ended after the time limit, and the night goes on.
  test::writeHostFile(dir.file("store/kps.conf"),
                      "printer = |/bin/sh -c 'echo $$ > sleeper.pid; exec sleep 1000'\n"
                      "printer time limit = 1\n");
  test::writeHostFile(dir.file("store/MSG.TXT"), "ANOTHER MESSAGE\r\n");
  Ran hung = night();
  EXPECT_EQ(hung.status, 5) << hung.err;
  EXPECT_TRUE(contains(runLog(), "made no progress for 1 s and was ended")) << runLog();
  EXPECT_TRUE(contains(test::readHostFile(dir.file("store/PRINT002.PRN")), "ANOTHER MESSAGE"));
  const std::string pid = test::readHostFile(dir.file("store/sleeper.pid"));
  EXPECT_NE(::kill(std::stoi(pid), 0), 0) << "the print command is still running";
}

// The printer setting as a command: the night's print job (the message for headquarters)
// reaches the command's standard input whole, started without a shell.
TEST_F(NightTest, APrinterCommandInKpsConfGetsEachPrintJobOnItsStandardInput) {
  std::string recorder = dir.file("record lp");
  test::writeHostFile(recorder,
                      "#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/lp.args\"\n"
                      "cat >> \"$(dirname \"$0\")/lp.out\"\n");
  ::chmod(recorder.c_str(), 0755);
  test::writeHostFile(dir.file("store/kps.conf"),
                      "printer = |'" + recorder + "' -d front -o raw\n");
  Ran ran = night();
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(test::readHostFile(dir.file("lp.args")), "-d front -o raw\n");  // one job
  std::string printed = test::readHostFile(dir.file("lp.out"));
  EXPECT_EQ(printed.substr(0, 3), "\x1b@\x0f");  // the printer codes first
  EXPECT_TRUE(contains(printed, "walk-in cooler serviced")) << printed;
  EXPECT_EQ(printed.back(), '\x0c');
  EXPECT_FALSE(test::hostFileExists(dir.file("store/LPT1.TXT")));
}

}  // namespace
}  // namespace kps
