#include "dataout/export_command.h"

#include <cctype>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "calendar/dates.h"
#include "dataout/csv_writer.h"
#include "dataout/export_files.h"
#include "dataout/field_text.h"
#include "dataout/output_file.h"
#include "dataout/xlsx_writer.h"
#include "frame/record_file.h"
#include "frame/setup_files.h"
#include "platform/error.h"
#include "platform/host_file.h"

namespace kps::dataout {
namespace {

constexpr const char* kUsage = "usage: kps-data export FILE [--format csv|xlsx] [--out PATH]";

struct ExportRequest {
  std::string file;
  std::string format;  // "csv" or "xlsx"
  std::string out;
};

// A refusal of the file or of writing it: one line on standard error.
struct ExportRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

bool endsWith(const std::string& text, std::string_view end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i])
      return false;
  return true;
}

std::optional<std::string> parseRequest(const std::vector<std::string>& args,
                                        ExportRequest& request) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--format" || arg == "--out") {
      if (i + 1 >= args.size()) return arg + " needs a value";
      (arg == "--format" ? request.format : request.out) = args[++i];
    } else if (arg.starts_with("--")) {
      return "unknown option " + printable(arg);
    } else if (request.file.empty()) {
      request.file = arg;
    } else {
      return "one FILE at a time";
    }
  }
  if (request.file.empty()) return "which FILE?";
  if (request.format.empty()) request.format = endsWith(request.out, ".xlsx") ? "xlsx" : "csv";
  if (request.format != "csv" && request.format != "xlsx")
    return "--format is csv or xlsx, not " + printable(request.format);
  if (request.out.empty()) {
    const size_t slash = request.file.rfind('/');
    request.out =
        request.file.substr(slash == std::string::npos ? 0 : slash + 1) + "." + request.format;
  }
  return std::nullopt;
}

// The store number the file belongs to: its extension of three digits, else the first
// store of the store control file beside it (the summary file and the set-up files).
std::string storeNumberOf(const std::string& name, Disk& fileDisk) {
  const size_t dot = name.find('.');
  if (dot != std::string::npos && name.size() - dot - 1 == 3) return name.substr(dot + 1);
  const std::string control(setup::kStoreControlFile);
  if (!fileDisk.exists(control) || fileDisk.isDirectory(control)) return {};
  RecordFile file = RecordFile::openExisting(fileDisk, control, setup::kStoreControlRecordLength);
  if (file.recordCount() < 1) return {};
  return textOf(fieldText(file.read(1), setup::kStoreControlNumber));
}

// The file's records, mapped whole, after the checks that refuse it.
struct Records {
  FileMapping bytes;
  uint64_t count = 0;
  size_t length = 0;

  RecordView operator[](uint64_t index) const {
    return RecordView(std::string_view(bytes.data() + index * length, length));
  }
};

Records readRecords(Disk& disk, const std::string& name, const KnownFile& known,
                    const std::string& shownName) {
  if (!disk.exists(name)) throw ExportRefused(shownName + ": no such file");
  if (disk.isDirectory(name)) throw ExportRefused(shownName + ": is a directory");
  Records records;
  records.length = known.layout->recordLength;
  auto file = disk.open(name, OpenMode::kReadOnly);
  const uint64_t size = file->size();
  if (size % records.length != 0)
    throw ExportRefused(shownName + ": torn last record: " + std::to_string(size % records.length) +
                        " bytes after record " + std::to_string(size / records.length) +
                        " (records of " + std::to_string(records.length) + " bytes, " +
                        std::string(known.layout->title) + ")");
  records.count = size / records.length;
  records.bytes = file->mapWhole(size);
  if (records.bytes.size() != size) throw ExportRefused(shownName + ": cannot be read whole");
  return records;
}

void writeCsv(Disk& disk, const std::string& temporary, const Records& records,
              const std::vector<ExportColumn>& columns) {
  auto file = disk.open(temporary, OpenMode::kTemporary);
  CsvWriter csv(*file);
  for (const ExportColumn& column : columns) csv.text(column.heading);
  csv.endRow();
  for (uint64_t r = 0; r < records.count; ++r) {
    const RecordView record = records[r];
    for (const ExportColumn& column : columns) {
      const FieldView& field = column.field;
      if (column.isoDate) {
        csv.text(isoDateOf(record.text(field.offset, field.size)));
      } else if (field.kind == 'A') {
        csv.text(textOf(record.text(field.offset, field.size)));
      } else {
        csv.raw([&](std::string& out) { appendField(out, record, field); });
      }
    }
    csv.endRow();
  }
  csv.finish();
}

void writeCell(XlsxWriter& sheet, uint64_t row, size_t column, const ExportColumn& what,
               RecordView record) {
  const FieldView& field = what.field;
  switch (field.kind) {
    case 'A':
      if (what.isoDate) {
        const DateParts date = readStoredDate(record.text(field.offset, field.size));
        if (!date.isSet()) return;
        const DateParts day = serialToDate(daySerial(date));
        return sheet.date(row, column, day.year, day.month, day.day);
      }
      return sheet.text(row, column, textOf(record.text(field.offset, field.size)));
    case 'S':
      return sheet.number(row, column, singleAsDecimal(record.single(field.offset)));
    case 'D':
      return sheet.number(row, column, record.dbl(field.offset));
    case 'I':
      return sheet.number(row, column, record.integer(field.offset));
    default:
      return sheet.number(row, column, numericTextValue(record.text(field.offset, field.size)));
  }
}

void writeXlsx(Disk& disk, const std::string& temporary, const Records& records,
               const std::vector<ExportColumn>& columns) {
  std::vector<std::string> headings;
  for (const ExportColumn& column : columns) headings.push_back(column.heading);
  XlsxWriter sheet(disk.hostPath(temporary), headings, records.count);
  for (uint64_t r = 0; r < records.count; ++r) {
    const RecordView record = records[r];
    for (size_t c = 0; c < columns.size(); ++c) writeCell(sheet, r + 1, c, columns[c], record);
  }
  sheet.close();
}

void exportFile(const ExportRequest& request, const std::string& cwd) {
  HostPlace source = placeOf(request.file, cwd);
  const KnownFile* known = knownFileOf(source.name);
  if (known == nullptr)
    throw ExportRefused(request.file + ": not a data file the suite knows (" + knownStems() + ")");
  const Records records = readRecords(*source.disk, source.name, *known, request.file);
  HostDisk storeDisk(cwd, {});
  const NameSources names{&storeDisk, source.disk.get(), storeNumberOf(source.name, *source.disk)};
  const std::vector<ExportColumn> columns = exportColumns(*known, names);
  HostPlace target = placeOf(request.out, cwd);
  if (target.disk->exists(target.name) &&
      source.disk->hostPath(source.name) == target.disk->hostPath(target.name))
    throw ExportRefused(request.out + ": is the file being exported");
  writeReplacing(*target.disk, target.name, [&](const std::string& temporary) {
    if (request.format == "xlsx")
      writeXlsx(*target.disk, temporary, records, columns);
    else
      writeCsv(*target.disk, temporary, records, columns);
  });
  std::cout << request.file << ": " << records.count << " records exported to " << request.out
            << "\n";
}

}  // namespace

int runExportCommand(const std::vector<std::string>& args) {
  ExportRequest request;
  if (auto bad = parseRequest(args, request)) {
    std::cerr << "kps-data export: " << *bad << "\n" << kUsage << "\n";
    return 2;
  }
  try {
    exportFile(request, hostCurrentDirectory());
  } catch (const ExportRefused& refused) {
    std::cerr << "kps-data export: " << refused.what() << "\n";
    return 1;
  } catch (const std::exception& failure) {
    std::cerr << "kps-data export: " << request.file << ": " << failure.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace kps::dataout
