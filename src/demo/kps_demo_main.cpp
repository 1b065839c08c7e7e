// kps-demo [--today MM-DD-YYYY] [--store NNN --name "NAME"] [--seed N] [--force] DIR:
// writes the demo store into DIR (created when missing). kps-demo --close-day [--seed N]
// DIR: the demo store's close of day (its current date moves on one day, the registers
// hold the new day's sales). kps-demo --empty DIR --store NNN --name "NAME": writes the set-up
// files of a new, empty store instead. The store's "today" is the system date unless --today names
// another day. A directory that already holds a store is refused without --force.

#include <cctype>
#include <iostream>
#include <string>
#include <vector>

#include "calendar/dates.h"
#include "demo/demo_store.h"
#include "frame/output_format.h"
#include "frame/record_file.h"
#include "frame/setup_files.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/host_disk.h"
#include "platform/host_file.h"

namespace {

// Command line front end of the demo store writer: it parses the arguments into one options
// record, turns that into store settings and hands these to the library call that does the
// writing. Parsing checks every value and combination before the disk is touched, so the later
// steps rely on good options without testing them again. Closing a day branches off before the
// directory is created; both creating forms share the check for an existing store. Exit codes are
// 0 for success or help, 2 for a refused request and 1 for a failure while working.
constexpr const char* kUsage =
    "usage: kps-demo [--today MM-DD-YYYY] [--store NNN --name \"NAME\"] [--seed N] [--force] DIR\n"
    "       kps-demo --empty DIR --store NNN --name \"NAME\" [--today MM-DD-YYYY] [--force]\n"
    "       kps-demo --close-day [--seed N] DIR\n"
    "\n"
    "The first form writes a small demo store into DIR; the second the set-up files of a\n"
    "new, empty store NNN (1 to 999) called NAME (up to 30 characters), whose calendar\n"
    "the financial periods editor then defines (see docs/store.md). Both put the bundled\n"
    "report templates into DIR/DATA, compiled. The store's \"today\"\n"
    "is the system date unless --today names another day (01-02-1900 to 12-31-2099).\n"
    "A directory that already holds a store is refused unless --force is given; --force\n"
    "writes the new files over the old ones and leaves every other file as it is.\n"
    "--store and --name give the demo store another number and name; --seed N (1 to\n"
    "99999) gives it sales of its own, varying from day to day. --close-day closes the\n"
    "demo store's current day: its current date moves on one day and the registers hold\n"
    "that day's sales (the same --seed), for the night (kps --headless /DECODE) to post.\n";

constexpr size_t kMaxStoreName = kps::setup::kStoreControlName.width;

// MM-DD-YYYY naming a real day that the suite's calendar covers.
bool isSystemDate(const std::string& text) {
  // The length is tested first, so the fixed positions read here and in the loop below exist.
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return false;
  for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  kps::DateParts date = kps::readScreenDate(text);
  if (date.year < 1900 || date.year > 2099 || date.month < 1 || date.month > 12) return false;
  if (date.day < 1 || date.day > 31) return false;
  // A day past the end of its month would run on into the next one.
  int serial = kps::daySerial(date);
  // The round trip catches days the month does not have: 02-30-2023 becomes a serial in March,
  // which converts back to another date and is refused. The second test makes 01-02-1900 the
  // earliest day accepted.
  return kps::serialToDate(serial) == date && serial > kps::daySerial(1900, 1, 1);
}

// "1", "01" or "001" to "001"; nothing for anything but 1 to 999.
std::string storeNumberOf(const std::string& text) {
  if (text.empty() || text.size() > 3) return {};
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return {};
  // At most three digits get here, so the conversion can neither throw nor overflow. "7" and "007"
  // both give "007"; "0" and "000" give the empty string, which the caller takes as a refusal.
  int number = std::stoi(text);
  return number >= 1 ? kps::zeroPad(number, 3) : std::string();
}

// Printable ASCII only: the name is shown on every screen and printed in reports.
bool isStoreName(const std::string& text) {
  if (text.empty() || text.size() > kMaxStoreName) return false;
  // Bytes above 127 fail whether char is signed or not: they compare either below the space or
  // above the tilde.
  for (char c : text)
    if (c < ' ' || c > '~') return false;
  // A name of nothing but spaces is refused.
  return text.find_first_not_of(' ') != std::string::npos;
}

// An empty string or a seed of 0 means the option was not given; parsing never stores a seed of 0,
// since it accepts 1 to 99999. The store number is kept in its three-digit form.
struct DemoOptions {
  std::string directory;
  std::string today;
  std::string store;
  std::string name;
  int seed = 0;
  bool empty = false;
  bool closeDay = false;
  bool force = false;
  bool help = false;
};

// Empty when the options are good; otherwise the message.
std::string parseOptions(const std::vector<std::string>& args, DemoOptions& options) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    bool takesValue = arg == "--today" || arg == "--store" || arg == "--name" || arg == "--seed";
    // One test here covers every option with a value, so the ++i in the branches below stays in
    // range. The next argument is taken as the value whatever it looks like: --name --force names
    // the store "--force".
    if (takesValue && i + 1 >= args.size()) return arg + " needs a value";
    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--empty") {
      options.empty = true;
    } else if (arg == "--close-day") {
      options.closeDay = true;
    } else if (arg == "--seed") {
      const std::string& seed = args[++i];
      // Length and digits are tested before std::stoi, which therefore cannot throw. "00042" gives
      // 42; "00000" passes the first tests but is refused as below 1.
      if (seed.empty() || seed.size() > 5 ||
          seed.find_first_not_of("0123456789") != std::string::npos || std::stoi(seed) < 1)
        return "--seed takes a number 1 to 99999, not '" + seed + "'";
      options.seed = std::stoi(seed);
    } else if (arg == "--force") {
      options.force = true;
    } else if (arg == "--today") {
      options.today = args[++i];
      if (!isSystemDate(options.today))
        return "--today takes a date MM-DD-YYYY, not '" + options.today + "'";
    } else if (arg == "--store") {
      // The index has moved on to the value, so args[i] in the message shows what was typed, while
      // options.store is empty by then.
      options.store = storeNumberOf(args[++i]);
      if (options.store.empty())
        return "--store takes a store number 1 to 999, not '" + args[i] + "'";
    } else if (arg == "--name") {
      options.name = args[++i];
      if (!isStoreName(options.name))
        return "--name takes up to 30 printable characters, not '" + options.name + "'";
    } else if (arg.rfind("-", 0) == 0) {
      // A directory whose name begins with "-" has to be written with a path before it, as in
      // ./-demo.
      return "unknown option " + arg;
    } else if (!options.directory.empty()) {
      return "one directory only, not also '" + arg + "'";
    } else {
      options.directory = arg;
    }
  }
  // Help skips the checks of combinations, so it needs no directory; a bad argument found in the
  // loop is still reported first.
  if (options.help) return {};
  if (options.directory.empty()) return "no directory given";
  if (options.empty && (options.store.empty() || options.name.empty()))
    return "--empty needs --store NNN and --name \"NAME\"";
  // True when exactly one of the two was given.
  if (options.store.empty() != options.name.empty())
    return "--store NNN and --name \"NAME\" go together";
  // Testing the store number covers the name too, because the check above has refused one without
  // the other.
  if (options.closeDay && (options.empty || !options.store.empty() || !options.today.empty()))
    return "--close-day takes only --seed and the store's directory";
  return {};
}

// The store number is the store's own (its store control file).
int closeDay(const std::string& directory, kps::DemoStoreSettings settings) {
  try {
    kps::HostDisk disk(directory, {});
    // Tested before the file is opened, so that a wrong directory ends with its own message and
    // code 2.
    if (!disk.exists("DATA\\KPD050")) {
      std::cerr << "kps-demo: " << directory << " holds no demo store\n";
      return 2;
    }
    kps::RecordFile stores(disk, "DATA\\KPD050", kps::setup::kStoreControlRecordLength);
    // Record 1 supplies the number, replacing whatever the settings held; settings is a copy, so
    // the caller's stays unchanged.
    settings.storeNumber = stores.read(1).text(kps::setup::kStoreControlNumber.offset,
                                               kps::setup::kStoreControlNumber.width);
    kps::closeDemoDay(disk, settings);
  } catch (const kps::Error& error) {
    std::cerr << "kps-demo: " << error.what() << " (error " << error.number() << ")\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  DemoOptions options;
  std::string bad = parseOptions(std::vector<std::string>(argv + 1, argv + argc), options);
  if (!bad.empty()) {
    std::cerr << "kps-demo: " << bad << "\n" << kUsage;
    return 2;
  }
  if (options.help) {
    std::cout << kUsage;
    return 0;
  }
  kps::DemoStoreSettings settings;
  settings.today = options.today.empty() ? kps::SystemClock().date() : options.today;
  settings.seed = options.seed;
  // Without --store the number and name keep the defaults of DemoStoreSettings. Both are set
  // together, since parsing lets neither through alone.
  if (!options.store.empty()) {
    settings.storeNumber = options.store;
    settings.storeName = options.name;
  }
  // Must come before the directory is made: closing a day needs an existing store, and a mistyped
  // path should not leave a new directory behind.
  if (options.closeDay) return closeDay(options.directory, settings);
  if (!kps::makeHostDirectory(options.directory)) {
    std::cerr << "kps-demo: cannot create " << options.directory << "\n";
    return 1;
  }
  try {
    kps::HostDisk disk(options.directory, {});
    // Decided before the first write, so a refusal leaves the existing store untouched.
    if (kps::holdsStore(disk) && !options.force) {
      std::cerr << "kps-demo: " << options.directory
                << " already holds a store; nothing was written (--force writes over it)\n";
      return 2;
    }
    if (options.empty)
      kps::writeEmptyStore(disk, settings);
    else
      kps::writeDemoStore(disk, settings);
  } catch (const kps::Error& error) {
    std::cerr << "kps-demo: " << error.what() << " (error " << error.number() << ")\n";
    return 1;
  }
  // Reached only when the writing threw no error, so the message never announces a store that
  // failed half-way.
  if (options.empty)
    std::cout << "empty store " << settings.storeNumber << " \"" << settings.storeName
              << "\" written to " << options.directory << " (today " << settings.today
              << "); define its calendar with the financial periods editor\n"
              << "the bundled report templates are in " << options.directory << "/DATA, compiled\n";
  else
    std::cout << "demo store written to " << options.directory << " (today " << settings.today
              << ")\n";
  return 0;
}
