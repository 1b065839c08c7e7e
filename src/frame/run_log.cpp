#include "frame/run_log.h"

#include <algorithm>

#include "frame/text_file.h"
#include "platform/error.h"

namespace kps {

void appendRunLog(Runtime& runtime, std::string_view line) {
  std::string entry =
      runtime.clock().date() + " " + runtime.clock().time() + " " + runtime.programName();
  entry.resize(std::max<size_t>(entry.size(), 29), ' ');
  entry += " ";
  entry += line;
  try {
    TextFileWriter log(runtime.disk(), std::string(kRunLogName), TextMode::kAppend);
    log.writeLine(entry);
    log.close();
  } catch (const Error&) {
    // The screen still shows the line; the night goes on without its log.
  }
}

void printProgress(Runtime& runtime, std::string_view line) {
  runtime.screen().printLine(line);
  appendRunLog(runtime, line);
  runtime.presentIfDue();
}

}  // namespace kps
