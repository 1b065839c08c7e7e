#pragma once
// The settings of kps.conf (frame/settings_file.h reads its lines) that say what runs
// after a night, read by kps, which runs the steps (frame/settings_file.h lets the other
// commands take the settings they need):
//
//   report pdf = yes|no    after the night: a PDF beside each daily report
//   journal folder = DIR   after the night: the sales journal of the day posted, in DIR
//   smtp server = URL      after the night: the daily reports and the journal by mail
//   office = CONNINFO      after the night: the night's figures pushed to head office
//
// kps refuses a name that no command of the suite takes; the other commands take the
// names they need and leave the rest to theirs.

#include <optional>
#include <string>

#include "frame/settings_file.h"

namespace kps {

struct AfterStepSettings {
  bool reportPdf = false;
  std::string journalFolder;
  std::string smtpServer;
  std::string office;
};

// Applies `line` when it is one of the settings above other than office (kps-office owns
// that one): nothing when its name is not one of them, "" when it applied, the reason
// when its value cannot apply.
std::optional<std::string> applyAfterStepSetting(const SettingLine& line,
                                                 AfterStepSettings& settings);

// The settings above of a kps.conf text (other names are left to their readers). Returns
// a message naming the line for a malformed line or a value that cannot apply (nothing is
// changed then).
std::optional<std::string> parseAfterStepSettings(const std::string& text,
                                                  AfterStepSettings& settings);

}  // namespace kps
