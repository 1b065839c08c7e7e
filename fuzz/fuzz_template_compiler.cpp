// The template compiler (kps compile): any bytes, as the lines of a .RPT, either compile or
// throw TemplateCompileError. What compiles is read back by the report writer's .PRE
// reader without a refusal, and every formula in it (columns, variables, selection) is
// evaluated the way the print engine does, over a record of the template's data source:
// no operand may reach past the slots, totals, variables or constants the template gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "reports/data_sources.h"
#include "reports/preprocessed_template.h"
#include "reports/report_formula.h"
#include "reports/template_compiler.h"

namespace {

// Every field of the layout reads as `fill` bytes of its own width.
class FilledFields : public kps::FieldTextSource {
 public:
  FilledFields(const kps::Layout& layout, char fill)
      : map_(layout), bytes_(layout.recordLength, fill) {}
  std::string_view fieldText(int field) const override {
    const kps::FieldView* view = map_.find(field);
    if (view == nullptr) return {};
    return std::string_view(bytes_).substr(view->offset, view->size);
  }

 private:
  kps::FieldMap map_;
  std::string bytes_;
};

std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

void evaluateAll(const kps::PreprocessedTemplate& pre, int source, double seed) {
  // Sized exactly as the print engine sizes them: count + 1, index 0 unused.
  std::vector<double> slots(static_cast<size_t>(pre.valueSlotCount) + 1, seed);
  std::vector<double> groupTotals(slots.size(), seed * 3);
  std::vector<double> reportTotals(slots.size(), seed * 7);
  std::vector<double> numbers(1, 0);
  numbers.insert(numbers.end(), pre.numericConstants.begin(), pre.numericConstants.end());
  std::vector<std::string> texts(1);
  texts.insert(texts.end(), pre.textConstants.begin(), pre.textConstants.end());
  FilledFields fields(kps::layoutOfSource(source), seed > 0 ? 'A' : ' ');
  // Bound as the print engine binds them: a code past what exists is refused (error 9)
  // there, which a compiled template must never give.
  kps::FormulaData data{slots, groupTotals, reportTotals, {}, numbers, texts, &fields};
  kps::ReportVariables variables(pre.variables, data);
  data.variables = variables.values();
  kps::Selection selection(pre.selectsAll, pre.selection, data);
  std::vector<kps::PreparedFormula> columns;
  for (const kps::CompiledFormula& column : pre.columnFormulas) columns.emplace_back(column, data);
  selection.selects();
  variables.compute(true);
  variables.compute(false);
  for (const kps::PreparedFormula& column : columns) column.evaluate();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> lines =
      linesOf(std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<std::string> pre;
  try {
    pre = kps::compileReportTemplate(lines, "FUZZ.RPT");
  } catch (const kps::TemplateCompileError&) {
    return 0;
  }
  int source = 0;
  for (const std::string& line : lines)
    if (!line.empty() && line[0] == 'A') source = line[1] - '0';
  // The reader refuses nothing the compiler wrote; a refusal or any other error aborts.
  const kps::PreprocessedTemplate read = kps::parsePreprocessedTemplate(pre, "FUZZ.PRE");
  for (double seed : {0.0, 1.5, -1e6}) evaluateAll(read, source, seed);
  return 0;
}
