// The terminal front end's cost from a keystroke to the presented screen, measured off
// screen: curses draws into /dev/null as an xterm-256color of 80 x 25, keys come through
// a pipe. What a real terminal emulator then spends parsing and painting is not counted.
//
// Reported: a present after one changed cell, after a menu bar moved one row (two rows of
// attributes), and after every cell changed (the baseline), with their ratio; the bytes
// sent to the terminal for each; a whole keystroke (decode + move the bar + present); and
// the key decoder alone.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "platform/key_decoder.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace {

using kps::Cell;
using kps::Screen;
using kps::Terminal;

std::unique_ptr<Terminal> g_terminal;
int g_keysWrite = -1;

constexpr int kMenuTop = 5;
constexpr int kMenuItems = 12;
constexpr int kMenuLeft = 20;
constexpr int kMenuWidth = 40;

// A typical screen: title line, a framed menu with a highlight bar, a status line.
Screen menuScreen(int selected) {
  Screen screen;
  screen.color(1, 7);
  screen.clear();
  screen.color(7, 1);
  screen.locate(1, 1);
  screen.print(std::string(27, ' ') + "FINANCIAL PERIODS EDITOR" + std::string(29, ' '));
  uint8_t frame = kps::attributeOf(7, 1);
  uint8_t text = kps::attributeOf(1, 7);
  int bottom = kMenuTop + kMenuItems + 1;
  int right = kMenuLeft + kMenuWidth + 1;
  for (int row = kMenuTop; row <= bottom; ++row) {
    for (int column = kMenuLeft; column <= right; ++column) {
      bool top = row == kMenuTop, low = row == bottom;
      bool side = column == kMenuLeft || column == right;
      uint8_t ch = ' ';
      if (top || low)
        ch = side
                 ? (top ? (column == kMenuLeft ? 0xC9 : 0xBB) : (column == kMenuLeft ? 0xC8 : 0xBC))
                 : 0xCD;
      else if (side)
        ch = 0xBA;
      screen.setCell(row, column, Cell{ch, (top || low || side) ? frame : text});
    }
  }
  for (int item = 1; item <= kMenuItems; ++item) {
    std::string label = "Item " + std::to_string(item) + " of the menu";
    for (size_t i = 0; i < label.size(); ++i)
      screen.setChar(kMenuTop + item, kMenuLeft + 1 + static_cast<int>(i),
                     static_cast<uint8_t>(label[i]));
    if (item == selected)
      for (int column = kMenuLeft + 1; column < right; ++column)
        screen.setAttr(kMenuTop + item, column, frame);
  }
  screen.color(1, 7);
  screen.locate(25, 2);
  screen.print("\x11-WAIT-\x10  F1 = Exit");
  return screen;
}

// Every cell differs from the other screen of the pair: character and attribute.
Screen fullScreen(bool odd) {
  Screen screen;
  for (int row = 1; row <= Screen::kRows; ++row)
    for (int column = 1; column <= Screen::kColumns; ++column) {
      auto ch = static_cast<uint8_t>(odd ? 0xB0 + (row + column) % 16 : 'A' + (row * column) % 26);
      screen.setCell(row, column, Cell{ch, kps::attributeOf(odd ? 14 : 1, odd ? 1 : 7)});
    }
  return screen;
}

void BM_PresentOneChangedCell(benchmark::State& state) {
  Screen screen = menuScreen(1);
  g_terminal->present(screen);
  Cell plain = screen.at(12, 40);
  Cell marked{plain.ch, kps::attributeOf(15, 4)};
  bool on = false;
  for (auto _ : state) {
    on = !on;
    screen.setCell(12, 40, on ? marked : plain);
    g_terminal->present(screen);
  }
}
BENCHMARK(BM_PresentOneChangedCell);

void BM_PresentMenuBarMove(benchmark::State& state) {
  Screen screens[2] = {menuScreen(3), menuScreen(4)};
  g_terminal->present(screens[0]);
  size_t i = 0;
  for (auto _ : state) g_terminal->present(screens[++i % 2]);
}
BENCHMARK(BM_PresentMenuBarMove);

void BM_PresentFullScreenChange(benchmark::State& state) {
  Screen screens[2] = {fullScreen(false), fullScreen(true)};
  g_terminal->present(screens[0]);
  size_t i = 0;
  for (auto _ : state) g_terminal->present(screens[++i % 2]);
}
BENCHMARK(BM_PresentFullScreenChange);

// The whole path: the terminal sends Down, the key is read and decoded, the program moves
// its bar, the screen is presented.
void keystrokeToScreen(benchmark::State& state, const std::string& sequence) {
  Screen screens[kMenuItems];
  for (int i = 0; i < kMenuItems; ++i) screens[i] = menuScreen(i + 1);
  int selected = 0;
  g_terminal->present(screens[selected]);
  for (auto _ : state) {
    if (write(g_keysWrite, sequence.data(), sequence.size()) < 0) state.SkipWithError("write");
    auto key = g_terminal->nextKey(std::chrono::milliseconds(1000));
    if (!key) state.SkipWithError("no key");
    selected = (selected + 1) % kMenuItems;
    g_terminal->present(screens[selected]);
  }
}
void BM_KeystrokeToScreenKnownToTerminfo(benchmark::State& state) {
  keystrokeToScreen(state, "\x1bOB");  // xterm's own Down in application mode
}
BENCHMARK(BM_KeystrokeToScreenKnownToTerminfo);
void BM_KeystrokeToScreenFromTable(benchmark::State& state) {
  keystrokeToScreen(state, "\x1b[B");  // Down in normal mode: decoded by our table
}
BENCHMARK(BM_KeystrokeToScreenFromTable);

void BM_DecodeSequences(benchmark::State& state) {
  const std::u32string input = U"\x1b[A\x1bOP\x1b[[A\x1b[1;5Cx\x1b[15~";
  for (auto _ : state) {
    kps::KeyDecoder decoder;
    for (char32_t ch : input) decoder.addChar(ch);
    while (auto k = decoder.takeKey()) benchmark::DoNotOptimize(k);
  }
  state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_DecodeSequences);

// Keeps the mean time per iteration of every run, for the ratios printed at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  RecordingReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration)
        nanoseconds[run.benchmark_name()] =
            run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> nanoseconds;
};

// Bytes sent to the terminal by one present of `next` after `previous`.
long bytesSent(const Screen& previous, const Screen& next) {
  char path[] = "/tmp/kps_render_bench_XXXXXX";
  int out = mkstemp(path);
  int in = open("/dev/null", O_RDONLY);
  unlink(path);
  std::string error;
  Terminal::Options options;
  options.handleSignals = false;
  options.rows = Screen::kRows;
  options.columns = Screen::kColumns;
  long sent = -1;
  if (auto terminal = Terminal::openOn(in, out, "xterm-256color", options, error)) {
    terminal->present(previous);
    off_t before = lseek(out, 0, SEEK_END);
    terminal->present(next);
    sent = static_cast<long>(lseek(out, 0, SEEK_END) - before);
  }
  close(in);
  close(out);
  return sent;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  Screen oneCell = menuScreen(1);
  oneCell.setCell(12, 40, Cell{oneCell.at(12, 40).ch, kps::attributeOf(15, 4)});
  long oneCellBytes = bytesSent(menuScreen(1), oneCell);
  long barBytes = bytesSent(menuScreen(3), menuScreen(4));
  long fullBytes = bytesSent(fullScreen(false), fullScreen(true));

  int keys[2];
  int devNull = open("/dev/null", O_WRONLY);
  if (pipe(keys) != 0 || devNull < 0) return 1;
  g_keysWrite = keys[1];
  std::string error;
  Terminal::Options options;
  options.handleSignals = false;
  options.rows = Screen::kRows;
  options.columns = Screen::kColumns;
  g_terminal = Terminal::openOn(keys[0], devNull, "xterm-256color", options, error);
  if (!g_terminal) {
    std::fprintf(stderr, "cannot open an off-screen terminal: %s\n", error.c_str());
    return 1;
  }

  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  g_terminal.reset();
  benchmark::Shutdown();

  auto& ns = reporter.nanoseconds;
  double one = ns["BM_PresentOneChangedCell"];
  double bar = ns["BM_PresentMenuBarMove"];
  double full = ns["BM_PresentFullScreenChange"];
  std::printf("\nPresent after a change, against a full-screen change (the baseline):\n");
  std::printf("  one cell       %9.0f ns  %5ld bytes sent\n", one, oneCellBytes);
  std::printf("  menu bar move  %9.0f ns  %5ld bytes sent\n", bar, barBytes);
  std::printf("  full screen    %9.0f ns  %5ld bytes sent\n", full, fullBytes);
  if (one > 0 && bar > 0 && full > 0)
    std::printf("  ratio one cell / full screen = %.3f, menu bar move / full screen = %.3f\n",
                one / full, bar / full);
  double known = ns["BM_KeystrokeToScreenKnownToTerminfo"];
  double table = ns["BM_KeystrokeToScreenFromTable"];
  if (known > 0 && table > 0)
    std::printf("  keystroke to screen: %.0f ns (terminfo key), %.0f ns (table key)\n", known,
                table);
  return 0;
}
