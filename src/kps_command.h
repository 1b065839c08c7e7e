#pragma once
// The `kps` command: options, settings from kps.conf, the platform they build, and the
// run of the suite from the start-up program (or --run NAME).

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frame/after_step_settings.h"

namespace kps {

struct CommandOptions {
  bool headless = false;
  bool help = false;
  // The manual hourly decode folds in a poll date it folded in before.
  bool decodeAgain = false;
  bool version = false;
  // The terminal: no mouse, ASCII glyphs only, the cursor hidden where the programs hide it.
  bool noMouse = false;
  bool ascii = false;
  bool hideCursor = false;
  std::string keys;
  std::string screenOut;
  std::string printer;
  // How long a print command may make no progress before it is ended (kps.conf
  // "printer time limit = SECONDS").
  int printerTimeLimitSeconds = 60;
  std::string tonesOut;
  std::string now;  // "MM-DD-YYYY HH:MM:SS"
  std::map<char, std::string> drives;
  std::string run;
  std::string contextIn;
  std::string contextOut;
  std::string trace;
  std::string office;                // kps.conf "office = CONNINFO"
  std::string officePasswordFile;    // kps.conf "office password file = PATH"
  std::string officeConnectTimeout;  // kps.conf "office connect timeout = SECONDS"
  std::string commandLine;           // the start-up command line
  // Words of the start-up command line that are kps option names (told on stderr).
  std::vector<std::string> optionsInCommandLine;
  // kps.conf as read (the night's after-steps among them).
  AfterStepSettings settings;
};

// Parses the arguments after the program name. Returns an error message for a usage
// error, nullopt when the options are good.
std::optional<std::string> parseCommandOptions(const std::vector<std::string>& args,
                                               CommandOptions& options);

// Settings a store keeps in kps.conf ("drive A = DIR", "printer = FILE", "printer time
// limit = SECONDS", "mouse = no", "glyphs = ascii", "cursor = hide", and the after-steps' settings
// of frame/after_step_settings.h); options win. Returns an error message naming the line for a
// malformed file.
std::optional<std::string> applySettingsFile(const std::string& text, CommandOptions& options);

std::string commandHelp();

// `kps compile NAME.RPT ...`: compiles each report template into its .PRE (in the current
// directory or the store's data directory, or at a path); returns the exit status.
int runCompileCommand(const std::vector<std::string>& names);

// Runs the whole command in the current directory; returns the exit status.
int runKpsCommand(const std::vector<std::string>& args);

}  // namespace kps
