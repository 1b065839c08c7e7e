#include "kps_command.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "frame/context.h"
#include "frame/program.h"
#include "frame/record.h"
#include "frame/record_file.h"
#include "frame/run_log.h"
#include "frame/settings_file.h"
#include "frame/setup_files.h"
#include "frame/store_control.h"
#include "frame/suite.h"
#include "night_after_steps.h"
#include "platform/child_process.h"
#include "platform/error.h"
#include "platform/host_disk.h"
#include "platform/host_file.h"
#include "platform/letter_case.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "platform/store_lock.h"
#include "platform/terminal.h"
#include "reports/report_template.h"
#include "reports/template_compiler.h"

namespace kps {
namespace {

// With no start-up command line the suite opens on the main menu.
constexpr const char* kDefaultCommandLine = "/P,,,,KP0000";
constexpr const char* kVersion = "kps 1.0";

// The options that take a text value, and where it goes; "--drive X=DIR" takes one too.
struct TextOption {
  std::string_view name;
  std::string CommandOptions::*target;
};
constexpr TextOption kTextOptions[] = {
    {"--keys", &CommandOptions::keys},         {"--screen-out", &CommandOptions::screenOut},
    {"--printer", &CommandOptions::printer},   {"--tones-out", &CommandOptions::tonesOut},
    {"--now", &CommandOptions::now},           {"--run", &CommandOptions::run},
    {"--context", &CommandOptions::contextIn}, {"--context-out", &CommandOptions::contextOut},
    {"--trace", &CommandOptions::trace},
};
// The options that only switch something on.
struct FlagOption {
  std::string_view name;
  bool CommandOptions::*target;
};
constexpr FlagOption kFlagOptions[] = {
    {"--headless", &CommandOptions::headless},
    {"--version", &CommandOptions::version},
    {"--no-mouse", &CommandOptions::noMouse},
    {"--ascii", &CommandOptions::ascii},
    {"--hide-cursor", &CommandOptions::hideCursor},
    {"--decode-again", &CommandOptions::decodeAgain},
};
constexpr std::string_view kOtherOptions[] = {"--drive", "--help", "-h"};

bool isOptionName(const std::string& word) {
  std::string_view name = std::string_view(word).substr(0, word.find('='));
  for (const TextOption& option : kTextOptions)
    if (name == option.name) return true;
  for (std::string_view option : kOtherOptions)
    if (name == option) return true;
  for (const FlagOption& option : kFlagOptions)
    if (name == option.name) return true;
  return false;
}

std::string absolute(const std::string& path, const std::string& base) {
  if (path.empty() || path[0] == '/') return path;
  return base + "/" + path;
}

// False when the file cannot be opened or read (a directory opens, but cannot be read).
bool writeFile(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
  return static_cast<bool>(out);
}

std::optional<std::string> parseDrive(const std::string& spec,
                                      std::map<char, std::string>& drives) {
  if (spec.size() < 3 || spec[1] != '=' || !std::isalpha(static_cast<unsigned char>(spec[0])))
    return "a drive is given as X=DIR, not '" + printable(spec) + "'";
  drives[upperLetter(spec[0])] = spec.substr(2);
  return std::nullopt;
}

// A store directory holds one of its set-up files (start-up makes the others); the
// start-up program would otherwise create them in any directory it is run in.
bool holdsStore(const std::string& cwd) {
  HostDisk disk(cwd, {});
  return holdsSetUpFiles(disk);
}

// An installed file named from the directory of the running kps (bin/), or `otherwise`
// when it is not there (a kps run from its build tree).
std::string installedPath(const std::string& fromBin, const std::string& name,
                          const std::string& otherwise) {
  const std::string bin = runningExecutableDirectory();
  if (bin.empty()) return otherwise;
  const std::string path = bin + "/" + fromBin + (name.empty() ? "" : "/" + name);
  if (!hostFileExists(path)) return otherwise;
  // "/usr/local/bin/../share/doc/kps" reads better as "/usr/local/share/doc/kps".
  const size_t up = path.find("/../");
  const size_t parent = up == std::string::npos ? up : path.rfind('/', up - 1);
  if (parent == std::string::npos || up == 0) return path;
  return path.substr(0, parent) + path.substr(up + 3);
}

std::string noStoreMessage(const std::string& cwd) {
  const std::string guide =
      installedPath(KPS_DOCS_FROM_BIN, "docs/store.md", "docs/store.md in the sources");
  const std::string reports = installedPath(KPS_REPORTS_FROM_BIN, "", "reports/ of the sources");
  return "kps: " + cwd +
         " holds no store (none of KPD000, KPD111, KPD050 here); nothing was written.\n"
         "Make a new, empty store with:  kps-demo --empty DIR --store 001 --name \"MAIN STREET\"\n"
         "or a demo store with:          kps-demo DIR\n"
         "then run kps in DIR (see " +
         guide +
         ").\n"
         "The bundled report templates are in " +
         reports + "; kps-demo puts them, compiled, into the store.\n";
}

const char* startedAsText(StartedAs how) {
  switch (how) {
    case StartedAs::kBuiltIn:
      return "built-in";
    case StartedAs::kOutside:
      return "outside";
    case StartedAs::kStandIn:
      return "stand-in";
  }
  return "?";
}

// Who holds the store: the process, when it started, and what it runs.
std::string lockHolderText(const CommandOptions& options) {
  SystemClock clock;
  std::string what = options.run.empty() ? options.commandLine : "--run " + options.run;
  if (what.empty()) what = kDefaultCommandLine;
  return "process " + std::to_string(currentProcessId()) + " (kps " + printable(what, 60) +
         ", started " + clock.date() + " " + clock.time() + ")";
}

// The platform pieces of one run, built from the options.
struct Machine {
  std::unique_ptr<HostDisk> disk;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<Printer> printer;
  Speaker speaker;
  Keyboard keyboard;
  Screen screen;
  std::unique_ptr<Terminal> terminal;
  HeadlessDisplay headless;
  HostProcessRunner processes;
  std::unique_ptr<Platform> platform;
};

// A run refused by the store lock (a night started while the day's work still has the
// store) leaves one line in the run log, so that the morning shift sees why no night ran.
void logRefusedRun(Machine& machine, const std::string& holder) {
  RunLog log(*machine.disk);
  log.append(machine.clock->date(), machine.clock->time(), "KPS", "not run: " + holder,
             RunLogLine::kError);
  log.finish();
}

// "|COMMAND" pipes each print job to COMMAND; anything else is a file to append to.
std::optional<std::string> buildPrinter(const std::string& sink, int timeLimitSeconds,
                                        const std::string& cwd, Machine& m) {
  if (sink.starts_with("|")) {
    std::vector<std::string> command = splitCommandWords(std::string_view(sink).substr(1));
    if (command.empty()) return "the printer command '" + sink.substr(1) + "' names no program";
    m.printer = std::make_unique<CommandPrinter>(std::move(command), cwd, m.processes,
                                                 std::chrono::seconds(timeLimitSeconds));
    return std::nullopt;
  }
  m.printer = std::make_unique<FilePrinter>(absolute(sink.empty() ? "LPT1.TXT" : sink, cwd));
  return std::nullopt;
}

std::optional<std::string> buildMachine(const CommandOptions& options, const std::string& cwd,
                                        Machine& m) {
  std::map<char, std::string> drives;
  for (const auto& [letter, dir] : options.drives) drives[letter] = absolute(dir, cwd);
  m.disk = std::make_unique<HostDisk>(cwd, drives);
  if (!options.now.empty()) {
    std::string date, time;
    if (!parseMoment(options.now, date, time))
      return "--now takes \"MM-DD-YYYY HH:MM:SS\", not '" + printable(options.now) + "'";
    m.clock = std::make_unique<FixedClock>(date, time);
  } else {
    m.clock = std::make_unique<SystemClock>();
  }
  if (auto bad = buildPrinter(options.printer, options.printerTimeLimitSeconds, cwd, m)) return bad;
  try {
    m.keyboard.addScript(options.keys);
  } catch (const KeyScriptError& bad) {
    return std::string(bad.what());
  }
  Display* display = &m.headless;
  if (!options.headless) {
    std::string error;
    Terminal::Options terminalOptions;
    terminalOptions.mouse = !options.noMouse;
    terminalOptions.asciiGlyphs = options.ascii;
    terminalOptions.hideCursor = options.hideCursor;
    m.terminal = Terminal::open(terminalOptions, error);
    if (!m.terminal) return "cannot use the terminal: " + error + " (use --headless)";
    display = m.terminal.get();
    m.keyboard.setLiveSource(m.terminal.get());
    Terminal* terminal = m.terminal.get();
    m.speaker.setBeepListener([terminal] { terminal->bell(); });
  }
  m.keyboard.setBeforeWait([display, &m] { display->present(m.screen); });
  m.platform =
      std::make_unique<Platform>(Platform{*m.disk, *m.clock, *m.printer, m.speaker, m.keyboard,
                                          m.screen, *display, m.processes, cwd, false});
  m.platform->unattended = options.headless;
  m.platform->decodeAgain = options.decodeAgain;
  return std::nullopt;
}

// False when an output that was asked for could not be written.
bool writeOutputs(const CommandOptions& options, Machine& m, const SharedContext& context) {
  bool ok = true;
  // The contents are made only for an output asked for: a context holding a sort order of
  // a million records takes a while to write out.
  auto write = [&ok](const std::string& path, const auto& contents) {
    if (path.empty() || writeFile(path, contents())) return;
    std::cerr << "kps: cannot write " << path << "\n";
    ok = false;
  };
  write(options.screenOut, [&] { return m.screen.dumpUtf8(); });
  write(options.tonesOut, [&] { return m.speaker.logText(); });
  write(options.contextOut, [&] { return writeContextText(context); });
  return ok;
}

// Which program stopped at a key wait, and what its screen said.
std::string keyWaitMessage(const CommandOptions& options, const Suite& suite) {
  std::string where = "a program";
  std::string screen;
  if (const auto& wait = suite.keyWait()) {
    where = wait->program;
    if (!wait->screenLine.empty()) screen = "; its screen reads \"" + wait->screenLine + "\"";
  }
  if (options.keys.empty())
    return "kps: " + where + " stopped at a key wait that nobody can answer in a headless run" +
           screen + "\n";
  return "kps: the key script ran out while " + where + " waited for a key" + screen + "\n";
}

// Where `kps compile NAME` finds NAME: a path is taken as it is; a bare name in the store
// directory, else in the store's data directory (KPD000, as start-up reads it).
struct TemplatePlace {
  std::unique_ptr<HostDisk> disk;
  std::string dosName;
};

std::optional<std::string> findTemplate(const std::string& name, const std::string& cwd,
                                        TemplatePlace& place) {
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) {
    place.disk = std::make_unique<HostDisk>(absolute(name.substr(0, slash + 1), cwd),
                                            std::map<char, std::string>{});
    place.dosName = name.substr(slash + 1);
    return std::nullopt;
  }
  place.disk = std::make_unique<HostDisk>(cwd, std::map<char, std::string>{});
  place.dosName = name;
  try {
    if (place.disk->exists(name) || !place.disk->exists(std::string(setup::kDriveSpecFile)))
      return std::nullopt;
    RecordFile drives(*place.disk, std::string(setup::kDriveSpecFile),
                      setup::kDriveSpecRecordLength);
    if (drives.recordCount() == 0) return std::nullopt;
    const std::string dataPath = trimSpaces(drives.read(1).text(0, setup::kDriveSpecFieldWidth));
    if (place.disk->exists(dataPath + name)) place.dosName = dataPath + name;
  } catch (const Error& error) {
    return name + ": " + error.what();
  }
  return std::nullopt;
}

// `kps WORD ...` for the data-out and head-office words: the sibling executable and the
// word it takes ("push" goes to kps-office, the rest to kps-data).
struct Forwarding {
  std::string_view word;
  std::string_view executable;
};
constexpr Forwarding kForwardings[] = {
    {"export", "kps-data"}, {"pdf", "kps-data"},     {"journal", "kps-data"},
    {"backup", "kps-data"}, {"restore", "kps-data"}, {"push", "kps-office"},
};

const Forwarding* forwardingOf(const std::vector<std::string>& args) {
  if (args.empty()) return nullptr;
  for (const Forwarding& forwarding : kForwardings)
    if (args[0] == forwarding.word) return &forwarding;
  return nullptr;
}

// Replaces this process with the sibling executable, the words passed as they are;
// returns the exit status only when it cannot be started.
int forward(const Forwarding& forwarding, const std::vector<std::string>& args) {
  const std::string directory = runningExecutableDirectory();
  const std::string executable = directory + "/" + std::string(forwarding.executable);
  std::vector<std::string> words = {executable};
  words.insert(words.end(), args.begin(), args.end());
  const std::string whyNot = replaceProcessWith(executable, words);
  std::cerr << "kps: cannot start " << executable << " for 'kps " << forwarding.word
            << "': " << whyNot << "\n";
  return kExitUsage;
}

// A night: start-up's "/DECODE" (searched in the letter case shown, as start-up does).
bool isNightRun(const CommandOptions& options) {
  return options.run.empty() && options.commandLine.find("/DECODE") != std::string::npos;
}

// The after-steps of a night; they never change its status.
void runNightAfterSteps(const CommandOptions& options, int nightStatus, Machine& machine) {
  if (!isNightRun(options)) return;
  const std::vector<AfterStep> steps =
      enabledAfterSteps(options.settings, runningExecutableDirectory(), nightStatus);
  if (steps.empty()) return;
  try {
    runAfterSteps(steps, machine.platform->currentDirectory, *machine.disk, *machine.clock);
  } catch (const std::exception& failure) {
    std::cerr << "kps: the night's after-steps: " << failure.what() << "\n";
  }
}

// The drives of the store's kps.conf, for a look at the directories a template names.
std::map<char, std::string> storeDrives(const std::string& cwd) {
  CommandOptions settings;
  if (hostFileExists(cwd + "/kps.conf")) {
    std::string whyNot;
    if (auto text = readWholeHostFile(cwd + "/kps.conf", kMaxSettingsBytes, &whyNot))
      applySettingsFile(*text, settings);
  }
  std::map<char, std::string> drives;
  for (const auto& [letter, dir] : settings.drives) drives[letter] = absolute(dir, cwd);
  return drives;
}

// A template whose output directory the store does not have compiles, but its report
// cannot be written: the night would skip it.
void warnOfMissingOutputDirectory(TemplatePlace& place, const std::string& cwd) {
  std::string directory;
  try {
    directory = readReportTemplate(*place.disk, place.dosName).outputDirectory;
  } catch (const Error&) {
    return;  // compiled, so readable: nothing to warn of
  }
  directory = directory.substr(0, directory.find("  "));
  if (directory.empty()) return;
  HostDisk store(cwd, storeDrives(cwd));
  try {
    if (store.isDirectory(directory)) return;
  } catch (const Error&) {
    // An unknown drive or a name the disk refuses: no directory either.
  }
  std::cerr << "kps: warning: " << place.dosName << " writes its reports to "
            << printable(directory)
            << ", a directory this store does not have: its report cannot be written (the "
               "night skips it)\n";
}

}  // namespace

// kps compile NAME.RPT ...: each template compiled into its NAME.PRE; a template with an
// error is named on standard error with its line and column, and its .PRE is not touched.
int runCompileCommand(const std::vector<std::string>& names) {
  if (names.empty()) {
    std::cerr << "usage: kps compile NAME.RPT ...\n";
    return kExitUsage;
  }
  const std::string cwd = hostCurrentDirectory();
  // In a store, a .PRE is not replaced while a run of the suite may be reading it.
  std::unique_ptr<StoreLock> lock;
  if (holdsStore(cwd)) {
    std::string busy;
    lock = StoreLock::acquire(cwd, "kps compile", busy);
    if (!lock) {
      std::cerr << "kps: " << busy << "; one run at a time on a store\n";
      return kExitStoreBusy;
    }
  }
  int status = kExitEnded;
  for (const std::string& name : names) {
    TemplatePlace place;
    if (auto bad = findTemplate(name, cwd, place)) {
      std::cerr << "kps: " << *bad << "\n";
      status = kExitUsage;
      continue;
    }
    try {
      const std::string written = compileTemplateFile(*place.disk, place.dosName);
      std::cout << "kps: " << place.dosName << " compiled into " << written << "\n";
      warnOfMissingOutputDirectory(place, cwd);
    } catch (const TemplateCompileError& error) {
      std::cerr << error.what() << "\n";
      status = kExitUsage;
    } catch (const Error& error) {
      std::cerr << "kps: " << name << ": " << error.what() << "\n";
      status = kExitUsage;
    }
  }
  return status;
}

std::optional<std::string> parseCommandOptions(const std::vector<std::string>& args,
                                               CommandOptions& options) {
  size_t i = 0;
  auto value = [&](const std::string& option) -> std::optional<std::string> {
    if (i + 1 >= args.size()) return std::nullopt;
    (void)option;
    return args[++i];
  };
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg == "-h" || arg == "--help") {
      options.help = true;
      continue;
    }
    if (arg.rfind("--", 0) != 0) break;
    bool* flag = nullptr;
    for (const FlagOption& option : kFlagOptions)
      if (arg == option.name) flag = &(options.*option.target);
    if (flag != nullptr) {
      *flag = true;
      continue;
    }
    std::string* target = nullptr;
    for (const TextOption& option : kTextOptions)
      if (arg == option.name) target = &(options.*option.target);
    bool isDrive = arg == "--drive";
    if (target == nullptr && !isDrive) return "unknown option " + printable(arg);
    auto given = value(arg);
    if (!given) return arg + " needs a value";
    if (isDrive) {
      if (auto bad = parseDrive(*given, options.drives)) return bad;
    } else {
      *target = *given;
    }
  }
  // The start-up command line takes every word after it as its own (a parameter may
  // hold "--words"); one that looks like a kps option was most likely meant as one.
  std::string commandLine;
  for (; i < args.size(); ++i) {
    if (isOptionName(args[i])) options.optionsInCommandLine.push_back(args[i]);
    commandLine += (commandLine.empty() ? "" : " ") + args[i];
  }
  options.commandLine = commandLine;
  return std::nullopt;
}

// The terminal's settings: "mouse = yes|no", "glyphs = unicode|ascii", "cursor =
// show|hide". Nothing when `name` is none of them, an empty text when it was taken, and
// what is wrong with the value otherwise. A setting only switches on what an option can.
std::optional<std::string> terminalSetting(const std::string& name, const std::string& value,
                                           CommandOptions& options) {
  struct Setting {
    std::string_view name, usual, other;
    bool CommandOptions::*target;
  };
  static constexpr Setting kSettings[] = {
      {"mouse", "yes", "no", &CommandOptions::noMouse},
      {"glyphs", "unicode", "ascii", &CommandOptions::ascii},
      {"cursor", "show", "hide", &CommandOptions::hideCursor},
  };
  for (const Setting& setting : kSettings) {
    if (name != setting.name) continue;
    std::string lowered = value;
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lowered == setting.other) options.*setting.target = true;
    if (lowered == setting.other || lowered == setting.usual) return std::string();
    return "'" + name + "' is " + std::string(setting.usual) + " or " + std::string(setting.other) +
           ", not '" + printable(value) + "'";
  }
  return std::nullopt;
}

namespace {

bool readTimeLimit(const std::string& text, int& seconds) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  const int value = std::stoi(text);
  if (value < 1 || value > 86400) return false;
  seconds = value;
  return true;
}

}  // namespace

std::optional<std::string> applySettingsFile(const std::string& text, CommandOptions& options) {
  std::vector<SettingLine> lines;
  if (auto bad = parseSettingLines(text, lines)) return bad;
  for (const SettingLine& line : lines) {
    const std::string& name = line.name;
    const std::string& value = line.value;
    const std::string where = settingLinePrefix(line);
    if (name == "printer") {
      if (options.printer.empty()) options.printer = value;
    } else if (auto terminal = terminalSetting(name, value, options)) {
      if (!terminal->empty()) return where + *terminal;
    } else if (name == "printer time limit") {
      if (!readTimeLimit(value, options.printerTimeLimitSeconds))
        return settingLinePrefix(line) +
               "'printer time limit' takes whole seconds from 1 to 86400, not '" +
               printable(value) + "'";
    } else if (name.size() == 7 && name.rfind("drive ", 0) == 0 &&
               std::isalpha(static_cast<unsigned char>(name[6]))) {
      char letter = upperLetter(name[6]);
      if (!options.drives.count(letter)) options.drives[letter] = value;
    } else if (auto afterStep = applyAfterStepSetting(line, options.settings)) {
      if (!afterStep->empty()) return where + *afterStep;
    } else if (name == "office") {
      // Head office's database, for the night's push (kps-office reads it itself).
      options.office = value;
      options.settings.office = value;
    } else if (name == "office password file") {
      options.officePasswordFile = value;
    } else if (name == "office connect timeout") {
      options.officeConnectTimeout = value;
    } else if (!isDataOutSetting(name)) {
      // The data-out settings are kps-data's to read.
      return settingLinePrefix(line) + "unknown setting '" + printable(name) + "'";
    }
  }
  return std::nullopt;
}

std::string commandHelp() {
  return "usage: kps [options] [start-up command line]\n"
         "       kps compile NAME.RPT ...\n"
         "       kps export|pdf|journal|backup|restore ...   (kps-data --help)\n"
         "       kps push ...                                (kps-office --help)\n"
         "Runs the back-office suite in the current directory (the store directory).\n"
         "\n"
         "  --headless              no terminal: keys only from --keys, screen in memory\n"
         "  --keys TEXT             keys to type first ({Enter} {Esc} {F1} {Up} ... {{} {}})\n"
         "  --screen-out FILE       at the end, write the screen (25 lines, UTF-8)\n"
         "  --printer FILE          the printer appends its bytes to FILE (default LPT1.TXT)\n"
         "  --printer '|COMMAND'    each print job is piped to COMMAND (no shell), e.g.\n"
         "                          '|lp -d NAME -o raw'\n"
         "  --tones-out FILE        at the end, write the tone log (\"HZ TICKS\" or \"beep\")\n"
         "  --now \"MM-DD-YYYY HH:MM:SS\"  the clock reads this for the whole run\n"
         "  --drive X=DIR           DOS drive X: is host directory DIR (repeatable)\n"
         "  --run NAME              start program NAME instead of the start-up program\n"
         "  --context FILE          the context to start with (text form)\n"
         "  --context-out FILE      at the end, write the context\n"
         "  --trace FILE            append one line per program started\n"
         "  --no-mouse              leave the mouse to the terminal (text selection)\n"
         "  --ascii                 draw boxes and symbols in ASCII (+ - |)\n"
         "  --hide-cursor           hide the terminal's cursor where the programs hide it\n"
         "  --decode-again          the manual hourly decode folds in a poll date again\n"
         "                          (it passes over one it has folded in before)\n"
         "  -h, --help              this text\n"
         "  --version               the version of kps\n"
         "\n"
         "The start-up command line (none: the main menu):\n"
         "  /DECODE                 the night: every register decoded, daily reports run\n"
         "                          (cron: cd STORE && kps /DECODE; see docs/decode.md)\n"
         "  /P1,0,0,,KP0000         parameters: function code, value, phase, -, program\n"
         "  /MONO  /CU  /KPS        monochrome; the store's own colours; the suite title\n"
         "                          in report headings\n"
         "\n"
         "Settings may also come from kps.conf in the current directory:\n"
         "  drive A = /media/floppy      printer = LPT1.TXT\n"
         "  mouse = no                   glyphs = ascii           cursor = hide\n"
         "  printer time limit = 60      (seconds a print command may take no data)\n"
         "  office = CONNINFO             office password file = office.pw   (docs/office.md)\n"
         "  after a /DECODE night:  report pdf = yes   journal folder = DIR   (docs/store.md)\n"
         "                          smtp server = URL\n"
         "\n"
         "Options go before the start-up command line; every word after it belongs to it.\n"
         "Without a terminal (cron, systemd) kps runs headless by itself.\n"
         "\n"
         "Exit status: 0 ended, 1 internal failure, 2 usage error or failed start-up, 3 a\n"
         "headless run needed a key its script did not have, 4 another run has the store\n"
         "(one run at a time: the lock file KPS.LCK in the store directory), 5 a headless\n"
         "run in which a job ended with an error or the printer was not ready (what it\n"
         "should have printed is kept in PRINT001.PRN ... in the store directory).\n";
}

int runKpsCommand(const std::vector<std::string>& args) {
  if (const Forwarding* forwarding = forwardingOf(args)) return forward(*forwarding, args);
  if (!args.empty() && args[0] == "compile")
    return runCompileCommand(std::vector<std::string>(args.begin() + 1, args.end()));
  CommandOptions options;
  if (auto bad = parseCommandOptions(args, options)) {
    std::cerr << "kps: " << *bad << "\n" << commandHelp();
    return kExitUsage;
  }
  if (options.help) {
    std::cout << commandHelp();
    return kExitEnded;
  }
  if (options.version) {
    std::cout << kVersion << "\n";
    return kExitEnded;
  }
  for (const std::string& word : options.optionsInCommandLine)
    std::cerr << "kps: " << word
              << " taken as part of the start-up command line; options go first\n";
  std::string cwd = hostCurrentDirectory();
  // Under cron or systemd there is no terminal: the run is headless by itself.
  if (!options.headless && !hasTerminal()) options.headless = true;
  const std::string settingsPath = cwd + "/kps.conf";
  if (hostFileExists(settingsPath)) {
    std::string whyNot;
    auto settings = readWholeHostFile(settingsPath, kMaxSettingsBytes, &whyNot);
    if (!settings) {
      std::cerr << "kps: cannot read kps.conf: " << whyNot << "\n";
      return kExitUsage;
    }
    if (auto bad = applySettingsFile(*settings, options)) {
      std::cerr << "kps: " << *bad << "\n";
      return kExitUsage;
    }
  }
  SharedContext context;
  if (!options.contextIn.empty()) {
    std::string whyNot;
    auto text = readWholeHostFile(options.contextIn, kMaxContextTextBytes, &whyNot);
    if (!text) {
      std::cerr << "kps: cannot read " << printable(options.contextIn) << ": " << whyNot << "\n";
      return kExitUsage;
    }
    try {
      context = parseContextText(*text);
    } catch (const ContextFormatError& bad) {
      std::cerr << "kps: " << options.contextIn << ": " << bad.what() << "\n";
      return kExitUsage;
    }
  }
  // Opened before the terminal is taken over, so that a refusal can be read; closed on
  // exec, so that outside programs do not inherit it.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> trace(nullptr, &std::fclose);
  if (!options.trace.empty()) {
    trace.reset(std::fopen(options.trace.c_str(), "ae"));
    if (!trace) {
      std::cerr << "kps: cannot write " << printable(options.trace) << "\n";
      return kExitUsage;
    }
  }
  Machine machine;
  if (auto bad = buildMachine(options, cwd, machine)) {
    std::cerr << "kps: " << *bad << "\n";
    return kExitUsage;
  }
  if (options.run.empty() && !holdsStore(cwd)) {
    machine.terminal.reset();
    std::cerr << noStoreMessage(cwd);
    return kExitUsage;
  }
  // Taken before anything of the store is read or written (a directory without a store
  // gets no lock file either), and held to the end.
  std::string busy;
  bool heldByAnother = false;
  auto lock = StoreLock::acquire(cwd, lockHolderText(options), busy, &heldByAnother);
  if (!lock) {
    machine.terminal.reset();
    if (!heldByAnother) {
      // No lock file can be made or written (a full disk, a read-only store): the run
      // cannot start, and nobody else has the store.
      std::cerr << "kps: cannot start: " << busy << "\n";
      return kExitUsage;
    }
    std::cerr << "kps: " << busy << "; one run at a time on a store\n";
    logRefusedRun(machine, busy);
    return kExitStoreBusy;
  }
  Suite suite(*machine.platform, builtInPrograms());
  suite.setCommandLine(options.commandLine.empty() && options.run.empty() ? kDefaultCommandLine
                                                                          : options.commandLine);
  if (trace) {
    suite.setTrace([&trace](const std::string& name, StartedAs how) {
      std::fprintf(trace.get(), "%s %s\n", name.c_str(), startedAsText(how));
      std::fflush(trace.get());
    });
  }
  int status = kExitInternal;
  try {
    status = suite.run(options.run.empty() ? "KP0AUTO" : options.run, context);
  } catch (const std::exception& failure) {
    machine.terminal.reset();
    std::cerr << "kps: internal failure: " << failure.what() << "\n";
    writeOutputs(options, machine, context);
    lock.reset();
    runNightAfterSteps(options, kExitInternal, machine);
    return kExitInternal;
  }
  machine.terminal.reset();  // gives the terminal back before anything is printed
  // A good end whose outputs are missing must not look like one to the caller.
  if (!writeOutputs(options, machine, context) && status == kExitEnded) status = kExitInternal;
  if (!suite.failure().empty()) std::cerr << "kps: " << suite.failure() << "\n";
  // The night under cron: a job that took the error trap is a failed run, even when the
  // trap's screen then waited for a key or the menu was left in order. (At a terminal
  // the operator has seen the error.)
  if (options.headless && !suite.keptPrintFiles().empty()) {
    std::cerr << "kps: the printer was not ready: what it should have printed is kept in";
    for (const std::string& file : suite.keptPrintFiles()) std::cerr << " " << file;
    std::cerr << " (see KPSRUN.LOG)\n";
  }
  if (options.headless && suite.jobFailed() && (status == kExitEnded || status == kExitNeedsKey)) {
    std::cerr << "kps: an unattended job ended with an error or printing failed (see KPSRUN.LOG"
                 " and KPDELOG)\n";
    status = kExitJobFailed;
  }
  if (status == kExitNeedsKey) std::cerr << keyWaitMessage(options, suite);
  // The store is given back first: a step that wants one consistent moment of it (or
  // another run) takes the lock itself.
  lock.reset();
  runNightAfterSteps(options, status, machine);
  return status;
}

}  // namespace kps
