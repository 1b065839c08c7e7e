// The report print engine's number fields: a value through a template of one numeric field
// (appendNumberField), in the four shapes the full sales report prints on every detail
// line, on values as the report has them (prices and quantities read from single fields,
// amounts computed from them, record numbers), against std::to_chars of the same values
// with the same decimals, appended to a line the same way, in the same run.
//
//   build/default/bench/number_field_bench
//
// Figures (medians of the repetitions): "ns_per_field" for each shape, "floor_ns_per_field"
// for to_chars on the same values, and "ratio_to_floor", their ratio. The decimal way every
// value may take (the exact rounding of the value's decimal digits) is measured beside them.

#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "frame/output_format.h"

namespace {

using namespace kps;

constexpr std::size_t kValues = 4096;  // a table that stays in the first-level cache
constexpr int kPasses = 64;            // passes over the table per timed run

struct Shape {
  const char* templ;
  NumberFieldShape shape;
  std::vector<double> values;
};

// Prices and quantities as read from single fields (the sales item file's), amounts as the
// formula computes price x quantity, record numbers of a million-record report.
std::vector<double> values(int kind) {
  std::mt19937 random(14);
  std::vector<double> list;
  for (std::size_t i = 0; i < kValues; ++i) {
    const auto price =
        static_cast<double>(static_cast<float>(static_cast<double>(random() % 2000 + 49) / 100));
    const auto quantity = static_cast<double>(random() % 8 == 0 ? 0 : random() % 300);
    switch (kind) {
      case 0:
        list.push_back(price);
        break;
      case 1:
        list.push_back(quantity);
        break;
      case 2:
        list.push_back(price * quantity);
        break;
      default:
        list.push_back(static_cast<double>(random() % 1000000 + 1));
        break;
    }
  }
  return list;
}

Shape& shape(int kind) {
  static std::vector<Shape> shapes = [] {
    std::vector<Shape> list;
    const char* templates[] = {"###.##", "#########", "############.##", "###"};
    for (int k = 0; k < 4; ++k)
      list.push_back({templates[k], *soleNumberField(templates[k]), values(k)});
    return list;
  }();
  return shapes[static_cast<std::size_t>(kind)];
}

template <class Put>
double nanosecondsPerField(const std::vector<double>& list, std::string& line, Put&& put) {
  const auto start = std::chrono::steady_clock::now();
  for (int pass = 0; pass < kPasses; ++pass) {
    for (std::size_t i = 0; i < list.size(); i += 16) {
      line.clear();
      for (std::size_t j = i; j < i + 16; ++j) put(line, list[j]);
      benchmark::DoNotOptimize(line.data());
    }
  }
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / static_cast<double>(list.size() * kPasses);
}

// The floor: the library's conversion with the field's decimals, onto the line as is.
void toCharsField(std::string& line, double value, int decimals) {
  char text[64];
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  line.append(text, static_cast<std::size_t>(result.ptr - text));
}

template <class Put>
void measure(benchmark::State& state, Put&& put) {
  Shape& s = shape(static_cast<int>(state.range(0)));
  state.SetLabel(s.templ);
  std::string line;
  line.reserve(1024);
  double ours = 0;
  double floor = 0;
  for (auto _ : state) {
    const double spent = nanosecondsPerField(
        s.values, line, [&](std::string& out, double v) { put(out, v, s.shape); });
    floor += nanosecondsPerField(s.values, line, [&](std::string& out, double v) {
      toCharsField(out, v, s.shape.decimals);
    });
    ours += spent;
    state.SetIterationTime(spent * 1e-9 * static_cast<double>(s.values.size() * kPasses));
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["ns_per_field"] = ours / runs;
  state.counters["floor_ns_per_field"] = floor / runs;
  state.counters["ratio_to_floor"] = ours / floor;
}

void BM_NumberField(benchmark::State& state) {
  measure(state, [](std::string& out, double v, const NumberFieldShape& shape) {
    appendNumberField(out, v, shape);
  });
}

void BM_NumberFieldByDecimals(benchmark::State& state) {
  measure(state, [](std::string& out, double v, const NumberFieldShape& shape) {
    appendNumberFieldByDecimals(out, v, shape.width, shape.decimals, shape.hasDigitBeforePoint);
  });
}

}  // namespace

BENCHMARK(BM_NumberField)
    ->DenseRange(0, 3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_NumberFieldByDecimals)
    ->DenseRange(0, 3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
