/*
 * Cuts the shared request text apart by fixed position, turns template names into file names and
 * record counts into text and back, and shows the report writer's messages. The layout counts
 * positions from 1 and the code from 0, so position 4 is offset 3. templateFileName joins its
 * parts as given, so a name has to pass isPlainTemplateName first. showReportMessage prints at a
 * fixed place and opens no window itself, so openReportMessageBox goes before it.
 */
#include "reports/report_request.h"

#include <cmath>

#include "frame/numeric_value.h"
#include "frame/run_log.h"
#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "frame/window.h"
#include "platform/keys.h"
#include "reports/report_template.h"

namespace kps {
namespace {

constexpr int kMessageRow = 13;
constexpr int kMessageColumn = 11;
constexpr size_t kMessageWidth = 50;
constexpr int kBlink = 16;

}  // namespace

std::string requestKind(std::string_view request) {
  return std::string(request.substr(0, 3));
}

std::string requestDevice(std::string_view request) {
  return request.size() > 3 ? std::string(request.substr(3, 4)) : std::string();
}

std::string requestTemplateName(std::string_view request) {
  // Also keeps substr(8) from throwing on a shorter request.
  if (request.size() <= 8) return {};
  std::string_view name = request.substr(8);
  // Without a double space find gives npos and the whole rest is the name; single spaces stay in
  // it, so "AB CD  X" gives "AB CD".
  return std::string(name.substr(0, name.find("  ")));
}

void setRequestDevice(std::string& request, std::string_view device) {
  if (request.size() < 8) request.resize(8, ' ');
  // Four characters go out whatever comes in, so only a four-character device keeps the name at
  // position 9.
  request.replace(3, 4, std::string(device.substr(0, 4)));
}

bool isPlainTemplateName(std::string_view name) {
  return !name.empty() && name.find_first_of(":\\/.") == std::string_view::npos;
}

std::string templateFileName(const SharedContext& context, std::string_view name,
                             std::string_view extension) {
  return context.DataPath + std::string(name) + std::string(extension);
}

std::string recordCountText(uint64_t count) {
  return " " + std::to_string(count);
}

uint64_t recordCountOf(std::string_view text) {
  const double value = leadingNumber(text);
  // Up to 1e15 a double holds each whole number exactly, so the cast loses nothing.
  if (!std::isfinite(value) || value < 0 || value != std::floor(value) || value > 1e15) return 0;
  return static_cast<uint64_t>(value);
}

void openReportMessageBox(Runtime& runtime) {
  openWindow(runtime, 10, 10, 17, 65);
}

void showReportMessage(Runtime& runtime, std::string_view message) {
  const SharedContext& context = runtime.context();
  Screen& screen = runtime.screen();
  screen.locate(kMessageRow, kMessageColumn);
  // The blanks wipe what a longer earlier message left; printing them moves the cursor, hence the
  // second locate.
  screen.print(std::string(kMessageWidth, ' '));
  screen.color(static_cast<int>(context.NormalFg) + kBlink, static_cast<int>(context.NormalBg));
  screen.locate(kMessageRow, kMessageColumn);
  screen.print(message);
  setColours(runtime, ColourPair::kNormal);
}

void showTemplateErrors(Runtime& runtime, std::string_view request, const std::string& fileName,
                        size_t errorLine) {
  Screen& screen = runtime.screen();
  setColours(runtime, ColourPair::kNormal);
  screen.clear();
  screen.print(kTemplateErrorText);
  appendRunLog(runtime, std::string(kTemplateErrorText) + " " + fileName + " line " +
                            std::to_string(errorLine));
  if (requestKind(request) == kRunRequest) return;
  while (runtime.keyboard().wait() != key::kEnter) {
  }
}

}  // namespace kps
