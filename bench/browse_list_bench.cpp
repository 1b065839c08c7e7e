// The browse list over 5,000 lines: the cost of one key (moving the list and redrawing
// its 20 lines into the screen buffer), against a floor from outside the list: copying
// the whole 25 x 80 screen once with memcpy, as a redraw of every cell would cost at
// least. The lines have real values (numbers, names, amounts), as the financial editors
// show them. Presenting the buffer on a terminal is the front end's cost
// (terminal_render_bench).
//
// Each run feeds a script of 2,000 keys (Down, Up, PgDn, PgUp in a walk that reaches both
// ends of the list) and one Enter; the figure per key is the median over the runs.
//
//   browse_list_bench [runs]      (default: 31)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_table.h"
#include "frame/browse_list.h"
#include "frame/context.h"
#include "frame/runtime.h"
#include "headless_platform.h"
#include "platform/keys.h"
#include "platform/platform.h"

namespace kps {
namespace {

constexpr int kLines = 5000;
constexpr int kKeysPerRun = 2000;

class NoPrograms : public ProgramResolver {
 public:
  bool canStart(std::string_view, bool) override { return false; }
};

// Lines as the financial editors build them: number, a name, an amount.
std::vector<std::string> listLines() {
  static const char* const kNames[] = {
      "NET SALES",       "DEPOSIT",       "SALES TAX",   "FOOD COST",       "WASTE DOLLARS",
      "DISCOUNT (CREW)", "PAID OUT (#1)", "LABOR HOURS", "DRIVE THROUGH $", "PROMO COUNT"};
  std::vector<std::string> lines(9);
  for (int n = 1; n <= kLines; ++n) {
    char line[64];
    std::snprintf(line, sizeof line, "%04d %-20s %9.2f", n, kNames[n % 10],
                  (n * 7919 % 100000) / 100.0);
    lines.emplace_back(line);
  }
  lines.insert(lines.end(), 10, std::string());
  return lines;
}

// A walk through the list: down a page at a time to the end, a few lines either way, up
// to the top again.
std::vector<std::string> keyWalk() {
  std::vector<std::string> keys;
  while (keys.size() < kKeysPerRun) {
    for (int i = 0; i < 300 && keys.size() < kKeysPerRun; ++i) keys.push_back(key::kPgDn);
    for (int i = 0; i < 200 && keys.size() < kKeysPerRun; ++i) keys.push_back(key::kUp);
    for (int i = 0; i < 200 && keys.size() < kKeysPerRun; ++i) keys.push_back(key::kDown);
    for (int i = 0; i < 300 && keys.size() < kKeysPerRun; ++i) keys.push_back(key::kPgUp);
  }
  return keys;
}

using Steady = std::chrono::steady_clock;

double nanosecondsSince(Steady::time_point start) {
  return std::chrono::duration<double, std::nano>(Steady::now() - start).count();
}

}  // namespace
}  // namespace kps

int main(int argc, char** argv) {
  using namespace kps;
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;

  std::filesystem::path dir = std::filesystem::temp_directory_path() / "browse_list_bench";
  std::filesystem::create_directories(dir);
  BenchPlatform host(dir.string(), "12-21-1988", "10:00:00");
  Platform& platform = host.platform;
  SharedContext context;
  context.ExitKey = key::kF1;
  context.NormalFg = 1;
  context.NormalBg = 7;
  context.TitleFg = 7;
  context.TitleBg = 1;
  NoPrograms resolver;
  Runtime runtime(platform, context, resolver);

  const std::vector<std::string> lines = listLines();
  const std::vector<std::string> walk = keyWalk();
  const BrowseRequest request{.lines = &lines, .top = 4, .left = 24, .height = 20, .width = 35};

  std::vector<Cell> source(Screen::kRows * Screen::kColumns, Cell{'x', 0x17});
  std::vector<Cell> target(source.size());
  std::vector<double> perKey;
  std::vector<double> floorPerCopy;
  size_t checksum = 0;
  for (int run = 0; run < runs; ++run) {
    for (const std::string& k : walk) host.keyboard.pushKey(k);
    host.keyboard.pushKey(key::kEnter);
    auto start = Steady::now();
    BrowseResult result = browseList(runtime, request);
    perKey.push_back(nanosecondsSince(start) / kKeysPerRun);
    checksum += result.chosen.size();
    runtime.windows().setLevel(0);

    start = Steady::now();
    for (int i = 0; i < kKeysPerRun; ++i) {
      source[static_cast<size_t>(i) % source.size()].ch = static_cast<uint8_t>(i);
      std::memcpy(target.data(), source.data(), source.size() * sizeof(Cell));
      checksum += target[static_cast<size_t>(i * 7) % target.size()].ch;
    }
    floorPerCopy.push_back(nanosecondsSince(start) / kKeysPerRun);
  }

  const double key = bench::median(perKey);
  const double floor = bench::median(floorPerCopy);
  std::printf("browse list of %d lines, window 20 x 35, %d keys a run, %d runs\n", kLines,
              kKeysPerRun, runs);
  std::printf("  per key (move + redraw), median   %9.0f ns  (%.4f ms; target below 1 ms)\n", key,
              key / 1e6);
  std::printf("  floor: memcpy of 25 x 80 cells     %9.0f ns\n", floor);
  std::printf("  ratio per key / floor = %.1f   (checksum %zu)\n", floor > 0 ? key / floor : 0.0,
              checksum);
  return key < 1e6 ? 0 : 1;
}
