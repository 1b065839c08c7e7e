/*
 * Turns the lines of a report template into a ReportTemplate. Each line is checked for a known
 * first letter and that letter's exact length before its fields are cut out at fixed positions;
 * the cutting helpers rely on this and check no length themselves. The first line refused ends the
 * parsing and leaves its number in the result, with what earlier lines gave still in place.
 */
#include "reports/report_template.h"

#include "frame/numeric_value.h"
#include "frame/text_file.h"

namespace kps {
namespace {

// A letter's index here is also its index in kLineLengths and in ReportTemplate::lines, so the
// three must keep one order.
constexpr std::string_view kRecordLetters = "ABCDEFGHI";
constexpr std::array<size_t, 9> kLineLengths = {46, 79, 251, 133, 133, 133, 133, 59, 47};
static_assert(*std::max_element(kLineLengths.begin(), kLineLengths.end()) == kLongestTemplateLine);

// Characters `position` (from 1) to `position + length - 1` of a line of known length.
std::string at(const std::string& line, size_t position, size_t length) {
  // substr throws when the start lies past the end and silently shortens a piece that runs over
  // it, hence the need for a known length.
  return line.substr(position - 1, length);
}

// The letter A-Z at `position` as an index 0-25, or -1.
int letterIndex(const std::string& line, size_t position) {
  const char letter = line[position - 1];
  return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

void takeHeader(ReportTemplate& report, const std::string& line) {
  report.dataSourceText = at(line, 2, 1);
  report.outputDirectory = at(line, 4, 22);
  // Direct indexing counts from 0 and at() from 1: line[25] is position 26.
  report.formFeedEachPage = line[25] == 'Y';
  report.summaryOnly = line[26] == 'S';
}

void takeTitles(ReportTemplate& report, const std::string& line) {
  report.title = at(line, 2, 30);
  report.groupLabel = at(line, 32, 15);
  report.grandTotals = line[51] == 'Y';
  report.finalFormFeed = at(line, 53, 4);
  report.outputStyle = line[68];
}

void takeSelection(ReportTemplate& report, const std::string& line) {
  for (size_t i = 0; i < report.selectionTexts.size(); ++i)
    report.selectionTexts[i] = at(line, 2 + 50 * i, 50);
}

bool takeColumn(ReportTemplate& report, const std::string& line) {
  const int index = letterIndex(line, 50);
  // Refused before anything is stored, so a bad letter leaves the columns as they were.
  if (index < 0) return false;
  ReportColumn& column = report.columns[static_cast<size_t>(index)];
  column.defined = true;
  column.kind = line[1];
  column.fieldReference = at(line, 5, 3);
  column.fieldNumber = static_cast<int>(leadingNumber(at(line, 6, 2)));
  column.totalled = line[8] == 'Y';
  column.formula = at(line, 10, 40);
  column.line = line;
  return true;
}

bool takeVariable(ReportTemplate& report, const std::string& line) {
  const int index = letterIndex(line, 2);
  if (index < 0) return false;
  ReportVariable& variable = report.variables[static_cast<size_t>(index)];
  variable.defined = true;
  variable.definition = at(line, 2, 46);
  return true;
}

// Takes one line; false when it puts the template in error.
bool takeLine(ReportTemplate& report, const std::string& line) {
  // front() of an empty string is undefined, so this test comes first; one empty line in the list
  // puts the template in error.
  if (line.empty()) return false;
  const size_t letter = kRecordLetters.find(line.front());
  // The letter is tested before the length, because npos would index past the end of kLineLengths.
  if (letter == std::string_view::npos || line.size() != kLineLengths[letter]) return false;
  switch (line.front()) {
    case 'A':
      takeHeader(report, line);
      break;
    case 'B':
      takeTitles(report, line);
      break;
    case 'C':
      takeSelection(report, line);
      break;
    case 'D':
      report.headingLine1 = at(line, 2, 132);
      break;
    case 'E':
      report.headingLine2 = at(line, 2, 132);
      break;
    case 'H':
      if (!takeColumn(report, line)) return false;
      break;
    case 'I':
      if (!takeVariable(report, line)) return false;
      break;
    default:
      break;  // F and G are kept whole only
  }
  report.lines[letter] = line;
  return true;
}

}  // namespace

size_t reportLineLength(char letter) {
  const size_t index = kRecordLetters.find(letter);
  return index == std::string_view::npos ? 0 : kLineLengths[index];
}

int ReportTemplate::dataSource() const {
  return static_cast<int>(leadingNumber(dataSourceText));
}

ReportTemplate parseReportTemplate(const std::vector<std::string>& lines) {
  ReportTemplate report;
  // An empty list of lines is no error: the report comes back with its default values.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!takeLine(report, lines[i])) {
      report.inError = true;
      report.errorLine = i + 1;
      break;
    }
  }
  return report;
}

ReportTemplate readReportTemplate(Disk& disk, const std::string& dosName) {
  return parseReportTemplate(readTextLines(disk, dosName));
}

}  // namespace kps
