// kps-demo [--today MM-DD-YYYY] DIR: writes the demo store into DIR (created when
// missing). The store's "today" is the system date unless --today names another day.

#include <cctype>
#include <iostream>
#include <string>
#include <vector>

#include "calendar/dates.h"
#include "demo/demo_store.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/host_file.h"

namespace {

constexpr const char* kUsage =
    "usage: kps-demo [--today MM-DD-YYYY] DIR\n"
    "Writes a small demo store into DIR. Its \"today\" is the system date unless --today\n"
    "names another day (from 01-02-1900 to 12-31-2099).\n";

// MM-DD-YYYY naming a real day that the suite's calendar covers.
bool isSystemDate(const std::string& text) {
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return false;
  for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  kps::DateParts date = kps::readScreenDate(text);
  if (date.year < 1900 || date.year > 2099 || date.month < 1 || date.month > 12) return false;
  if (date.day < 1 || date.day > 31) return false;
  // A day past the end of its month would run on into the next one.
  int serial = kps::daySerial(date);
  return kps::serialToDate(serial) == date && serial > kps::daySerial(1900, 1, 1);
}

struct DemoOptions {
  std::string directory;
  std::string today;
};

bool parseOptions(const std::vector<std::string>& args, DemoOptions& options) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--today" && i + 1 < args.size()) {
      options.today = args[++i];
      if (!isSystemDate(options.today)) {
        std::cerr << "kps-demo: --today takes a date MM-DD-YYYY, not '" << options.today << "'\n";
        return false;
      }
    } else if (args[i].rfind("--", 0) == 0 || !options.directory.empty()) {
      return false;
    } else {
      options.directory = args[i];
    }
  }
  return !options.directory.empty();
}

}  // namespace

int main(int argc, char** argv) {
  DemoOptions options;
  if (!parseOptions(std::vector<std::string>(argv + 1, argv + argc), options)) {
    std::cerr << kUsage;
    return 2;
  }
  kps::DemoStoreSettings settings;
  settings.today = options.today.empty() ? kps::SystemClock().date() : options.today;
  if (!kps::makeHostDirectory(options.directory)) {
    std::cerr << "kps-demo: cannot create " << options.directory << "\n";
    return 1;
  }
  try {
    kps::HostDisk disk(options.directory, {});
    kps::writeDemoStore(disk, settings);
  } catch (const kps::Error& error) {
    std::cerr << "kps-demo: " << error.what() << " (error " << error.number() << ")\n";
    return 1;
  }
  std::cout << "demo store written to " << options.directory << " (today " << settings.today
            << ")\n";
  return 0;
}
