#pragma once
// What the data-out tests share: a demo store after its night, commands run in it as the
// store manager types them, and a plain CSV reader that knows nothing of the writer.

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace kps::test {

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a shell command line in `dir` with no terminal, keeping its output.
inline Ran runIn(const std::string& dir, const std::string& commandLine) {
  const std::string out = dir + "/.out";
  const std::string err = dir + "/.err";
  const std::string command =
      "cd '" + dir + "' && " + commandLine + " </dev/null >'" + out + "' 2>'" + err + "'";
  const int status = std::system(command.c_str());
  Ran ran;
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ran.out = readHostFile(out);
  ran.err = readHostFile(err);
  return ran;
}

inline const std::string kKps = "'" KPS_EXECUTABLE "'";
inline const std::string kKpsData = "'" KPS_DATA_EXECUTABLE "'";
inline const std::string kKpsDemo = "'" KPS_DEMO_EXECUTABLE "'";
// Debian's python, with python3-openpyxl.
inline const std::string kPython = "/usr/bin/python3";

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The demo store of 12-22-2026 after its night (the summary file is there then).
inline void writeDemoStoreAfterNight(const std::string& dir, const std::string& settings = "") {
  runIn(dir, kKpsDemo + " --today 12-22-2026 .");
  if (!settings.empty()) writeHostFile(dir + "/kps.conf", settings);
  runIn(dir, kKps + " --headless --now '12-22-2026 02:30:00' /DECODE");
}

// RFC 4180 rows: fields separated by commas, rows by CR LF, quoted fields with doubled
// quotes. A malformed text gives no rows.
inline std::vector<std::vector<std::string>> readCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  size_t i = 0;
  bool quoted = false;
  while (i < text.size()) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        i += 2;
      } else if (c == '"') {
        quoted = false;
        ++i;
      } else {
        field += c;
        ++i;
      }
    } else if (c == '"' && field.empty()) {
      quoted = true;
      ++i;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
      ++i;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      row.push_back(field);
      field.clear();
      rows.push_back(row);
      row.clear();
      i += 2;
    } else {
      if (c == '\r' || c == '\n' || c == '"') return {};
      field += c;
      ++i;
    }
  }
  if (quoted || !field.empty() || !row.empty()) return {};
  return rows;
}

}  // namespace kps::test
