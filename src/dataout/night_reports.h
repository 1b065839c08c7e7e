#pragma once
// The reports of the store's last night: those the report queue says it filed ("Report
// DAILYITM written to DATA\MON\DAILYITM.R01") in the last job of the run log, which is the
// night when its after-steps run. A report that failed that night is not among them, so
// an older report of the same name in its weekday folder is never taken for the night's.

#include <optional>
#include <string>
#include <vector>

#include "dataout/data_store.h"

namespace kps {

struct NightReport {
  std::string dosName;   // as the run log names it
  std::string hostPath;  // where it is
};

// Nothing, with `whyNot`, when the run log cannot be read or its last job ran no decode
// queue.
std::optional<std::vector<NightReport>> nightReports(DataStore& store, std::string& whyNot);

// The name of a PDF written beside a report: its extension replaced by ".PDF"
// ("DATA\MON\DAILYITM.R01" -> "DATA\MON\DAILYITM.PDF"), so that the disk report browser,
// which lists "*.R*", does not list it.
std::string pdfNameBeside(const std::string& reportPath);

}  // namespace kps
