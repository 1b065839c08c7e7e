#pragma once
// The template compiler: a report template (NAME.RPT) becomes its preprocessed template
// (NAME.PRE), the form the front end, the sort step and the print engine run. Beyond the
// positions the report writer reads, the compiler reads:
//
//   A 28-30, 31-33, 34-36  the first, second and third sort field (a field number, blank
//                          or 0 for none); the first is also the group field
//   H 8                    the decimals of a computed column (0-9; blank: N 0, D 2, P 1)
//   E 9-133                the columns' underline: each run of "-" is one column, in
//                          column-letter order, as wide as the run; the spaces between
//                          the runs are the literals of the print line
//
// The formulas are those of reports/formula_compiler.h. A template the compiler accepts
// is one the report writer reads without error, and every code in it points at something
// that exists.

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/disk.h"

namespace kps {

// A mistake in a template: the file, the line and the column (from 1), what is wrong,
// and the line itself, for the caret. what() is the whole message:
//
//   DAILY.RPT:7:23: unknown field 99 for the sales item source
//   H N      Y F2 * F99                             D
//                      ^
class TemplateCompileError : public std::runtime_error {
 public:
  TemplateCompileError(const std::string& file, size_t line, size_t column,
                       const std::string& reason, const std::string& lineText);
  size_t line() const { return line_; }
  size_t column() const { return column_; }
  const std::string& reason() const { return reason_; }
  // The first line of what(): "FILE:LINE:COLUMN: reason".
  std::string headline() const;

 private:
  std::string file_;
  size_t line_;
  size_t column_;
  std::string reason_;
};

// Compiles the lines of a template (each without its line end). `fileName` names the
// template in messages. Throws TemplateCompileError.
std::vector<std::string> compileReportTemplate(const std::vector<std::string>& lines,
                                               const std::string& fileName);

// Compiles `rptDosName` and writes the preprocessed template beside it (the name with
// ".PRE" for its extension) through a temporary file and a rename, so that on any error
// the previous .PRE stays whole. Returns the .PRE's name. Throws TemplateCompileError, or
// Error for a file that cannot be read or written.
std::string compileTemplateFile(Disk& disk, const std::string& rptDosName);

// The .PRE name of a template name: its extension (if any) replaced by ".PRE".
std::string preprocessedNameFor(const std::string& rptDosName);

}  // namespace kps
