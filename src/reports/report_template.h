#pragma once
// The report template (name.RPT in the data directory): text lines of fixed lengths, each
// starting with its record letter. Lines may come in any order; a later line of a letter
// replaces an earlier one, except H and I lines, which are kept per column or variable
// letter. Positions below count from 1 at the record letter.
//
//   A  46  report header: 2 data source, 4-13 + 14-25 output directory,
//          26 "Y" form feed after every page, 27 "S" summary report
//   B  79  2-31 title, 32-46 group label, 52 "Y" grand totals, 53-56 final form feed
//          field, 69 output style ("S" standard, "C" export file)
//   C 251  five selection texts of 50 at 2, 52, 102, 152, 202 (the first is the condition)
//   D 133  column heading line 1 (2-133)
//   E 133  column heading line 2 (2-133)
//   F 133  not used by the report writer
//   G 133  not used by the report writer
//   H  59  column: 2 kind, 5-7 field reference (6-7 field number), 9 "Y" totalled,
//          10-49 formula as written, 50 column letter
//   I  47  variable: 2 letter, 2-47 definition as written
//
// A line with a letter outside A-I, of the wrong length, or (H and I) naming a column or
// variable outside A-Z puts the whole template in error: reading stops there and the
// report writer shows "FILE CONTAINS ERRORS...". A line whose trailing spaces an editor
// trimmed is therefore an error.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk.h"

namespace kps {

inline constexpr size_t kTemplateColumns = 26;    // A-Z
inline constexpr size_t kTemplateVariables = 26;  // A-Z
inline constexpr std::string_view kTemplateErrorText = "FILE CONTAINS ERRORS...";

// The length of a line of record letter `letter` (A-I), 0 for any other letter.
// The longest line of a template (a C line).
inline constexpr size_t kLongestTemplateLine = 251;
size_t reportLineLength(char letter);

struct ReportColumn {
  bool defined = false;        // an H line names this column
  char kind = ' ';             // "A" field as stored; "N", "D", "P" computed; " " none
  std::string fieldReference;  // positions 5-7
  int fieldNumber = 0;         // positions 6-7 (kind "A"): their numeric value
  bool totalled = false;       // position 9 "Y"
  std::string formula;         // positions 10-49 as the author wrote it
  std::string line;            // the whole H line
};

struct ReportVariable {
  bool defined = false;
  std::string definition;  // positions 2-47, letter included
};

struct ReportTemplate {
  bool inError = false;
  size_t errorLine = 0;  // the first bad line (from 1), when in error

  // A
  std::string dataSourceText;   // position 2
  std::string outputDirectory;  // positions 4-25 (both parts, as stored)
  bool formFeedEachPage = false;
  bool summaryOnly = false;
  // B
  std::string title;       // positions 2-31
  std::string groupLabel;  // positions 32-46
  bool grandTotals = false;
  std::string finalFormFeed;  // positions 53-56 (see the print engine)
  char outputStyle = ' ';     // position 69: "S" standard, "C" export file
  // C
  std::array<std::string, 5> selectionTexts;
  // D, E: the 132 heading characters (positions 2-133)
  std::string headingLine1;
  std::string headingLine2;
  // H, I by letter: index 0 = "A"
  std::array<ReportColumn, kTemplateColumns> columns;
  std::array<ReportVariable, kTemplateVariables> variables;
  // The last line read of each letter A-I (index 0 = "A"), whole.
  std::array<std::string, 9> lines;

  // The numeric value of A position 2 (0 when it is no number).
  int dataSource() const;
  bool isExport() const { return outputStyle == 'C'; }
};

// Parses the lines of a report template (each without its line end).
ReportTemplate parseReportTemplate(const std::vector<std::string>& lines);

// Reads `dosName`; 53 when the file does not exist.
ReportTemplate readReportTemplate(Disk& disk, const std::string& dosName);

}  // namespace kps
