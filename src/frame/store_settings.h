#pragma once
// kps.conf, the settings a store keeps in its directory: one "name = value" a line, "#"
// begins a comment (at the start of a line, or after a blank), names in any letter case. Read by
// kps (drives, the printer, the night's after-steps) and by the data-out commands (the journal
// folder, ...).
//
//   drive X = DIR          DOS drive X: is host directory DIR
//   printer = FILE         the printer appends to FILE ("|COMMAND" pipes each job)
//   report pdf = yes|no    after the night: a PDF beside each daily report
//   journal folder = DIR   after the night: the sales journal of the days posted, in DIR
//   smtp server = URL      after the night: the daily reports and the journal by mail
//   office = CONNINFO      after the night: the night's figures pushed to head office

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "frame/settings_file.h"

namespace kps {

struct StoreSettings {
  std::string printer;
  std::map<char, std::string> drives;
  bool reportPdf = false;
  std::string journalFolder;
  std::string smtpServer;
  std::string office;
  std::string officePasswordFile;
  std::string officeConnectTimeout;
};

// Reads the text of kps.conf into `settings`. Returns a message naming the line for a
// malformed line, an unknown name or an empty value (nothing is changed then).
std::optional<std::string> parseStoreSettings(std::string_view text, StoreSettings& settings);

// kps.conf of the host directory `directory`; a missing file is no settings. Returns a
// message for a file that cannot be read or is malformed.
std::optional<std::string> readStoreSettings(const std::string& directory, StoreSettings& settings);

}  // namespace kps
