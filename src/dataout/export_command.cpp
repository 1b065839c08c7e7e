/*
 * Turns one data file into a CSV file or a spreadsheet. The command line becomes an ExportRequest,
 * exportFile() finds the source and its layout, Records checks the file and reads it in blocks,
 * and exportColumns() supplies the headings and fields. writeCsv() or writeXlsx() then pulls the
 * records through a callback into a temporary file that writeReplacing() manages. Refusals travel
 * as ExportRefused up to runExportCommand(), which turns them into a message and an exit status.
 */
#include "dataout/export_command.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "calendar/dates.h"
#include "dataout/csv_writer.h"
#include "dataout/data_store.h"
#include "dataout/export_files.h"
#include "dataout/field_text.h"
#include "dataout/output_file.h"
#include "dataout/xlsx_writer.h"
#include "frame/record_file.h"
#include "frame/setup_files.h"
#include "platform/error.h"
#include "platform/host_disk.h"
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

// Compares without regard to case, but lowers the letters of the text alone, so the ending passed
// in must be lower case: "WEEK.XLSX" matches ".xlsx".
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
      // The next word is taken as the value whatever it looks like, and ++i steps over it so that
      // it is not read again as FILE. A repeated option replaces the earlier value.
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
  // The format has to be settled before the default output name below, which uses it as its
  // extension.
  if (request.format.empty()) request.format = endsWith(request.out, ".xlsx") ? "xlsx" : "csv";
  if (request.format != "csv" && request.format != "xlsx")
    return "--format is csv or xlsx, not " + printable(request.format);
  if (request.out.empty()) {
    // Drops the directories, so the export lands in the current directory: DATA/KPDITEM.001 as CSV
    // becomes KPDITEM.001.csv.
    const size_t slash = request.file.rfind('/');
    request.out =
        request.file.substr(slash == std::string::npos ? 0 : slash + 1) + "." + request.format;
  }
  return std::nullopt;
}

// The store number the file belongs to: its extension of three digits, else the first
// store of the store control file beside it (the summary file and the set-up files).
std::string storeNumberOfFile(const std::string& name, Disk& fileDisk) {
  // The length of the extension decides: KPDITEM.001 has 11 characters with the dot at index 7,
  // and 11 - 7 - 1 = 3 gives "001". An empty result means no store number is known, and the
  // financial descriptors are then left out.
  const size_t dot = name.find('.');
  if (dot != std::string::npos && name.size() - dot - 1 == 3) return name.substr(dot + 1);
  const std::string control(setup::kStoreControlFile);
  if (!fileDisk.exists(control) || fileDisk.isDirectory(control)) return {};
  RecordFile file = RecordFile::openExisting(fileDisk, control, setup::kStoreControlRecordLength);
  if (file.recordCount() < 1) return {};
  return textOf(fieldText(file.read(1), setup::kStoreControlNumber));
}

// The file's records, read a block at a time, after the checks that refuse the file.
class Records {
 public:
  // The checks run in the constructor, so a bad file is refused before an output file is opened.
  // Messages use shownName, the name as the user typed it, not the place where the file was found.
  Records(Disk& disk, const std::string& name, const KnownFile& known, const std::string& shownName)
      : length_(known.layout->recordLength) {
    if (!disk.exists(name)) throw ExportRefused(shownName + ": no such file");
    if (disk.isDirectory(name)) throw ExportRefused(shownName + ": is a directory");
    file_ = disk.open(name, OpenMode::kReadOnly);
    const uint64_t size = file_->size();
    // With records of 100 bytes, a file of 250 bytes is refused with 50 bytes after record 2. An
    // empty file passes and exports just its heading row.
    if (size % length_ != 0)
      throw ExportRefused(shownName + ": torn last record: " + std::to_string(size % length_) +
                          " bytes after record " + std::to_string(size / length_) +
                          " (records of " + std::to_string(length_) + " bytes, " +
                          std::string(known.layout->title) + ")");
    count_ = size / length_;
  }

  uint64_t count() const { return count_; }

  // Calls `each(record)` for every record in order.
  template <typename Each>
  void forEach(Each&& each) {
    // Whole records per block, at least one even if a record is longer than a block: 100-byte
    // records go 10485 at a time. The view given to the callback points into the block, which the
    // next read overwrites, so a callback must not keep it.
    const uint64_t perBlock = std::max<uint64_t>(1, kBlockBytes / length_);
    std::string block(perBlock * length_, '\0');
    for (uint64_t first = 0; first < count_; first += perBlock) {
      const uint64_t records = std::min(perBlock, count_ - first);
      const size_t bytes = records * length_;
      // The count was fixed when the file was opened. A short read means the file has shrunk
      // since, and going on would export stale bytes from the block.
      if (file_->readAt(first * length_, block.data(), bytes) != bytes)
        throw ExportRefused("the file changed while it was read");
      for (uint64_t r = 0; r < records; ++r)
        each(RecordView(std::string_view(block.data() + r * length_, length_)));
    }
  }

 private:
  static constexpr size_t kBlockBytes = 1 << 20;
  std::unique_ptr<DiskFile> file_;
  size_t length_;
  uint64_t count_ = 0;
};

void writeCsv(Disk& disk, const std::string& temporary, Records& records,
              const std::vector<ExportColumn>& columns) {
  // Declared before the CsvWriter, which keeps a reference to it, so the file outlives the writer.
  auto file = disk.open(temporary, OpenMode::kTemporary);
  CsvWriter csv(*file);
  for (const ExportColumn& column : columns) csv.text(column.heading);
  csv.endRow();
  records.forEach([&](RecordView record) {
    for (const ExportColumn& column : columns) {
      const FieldView& field = column.field;
      if (column.isoDate) {
        csv.text(isoDateOf(record.text(field.offset, field.size)));
        continue;
      }
      // Bypasses text(): writeField() puts the field straight into the buffer and, because of the
      // last argument, adds the quotes itself. maxFieldChars() must therefore cover the longest
      // form it can write.
      csv.field(writeField(csv.room(maxFieldChars(field)), record, field, true));
    }
    csv.endRow();
  });
  csv.finish();
}

void writeCell(XlsxWriter& sheet, uint64_t row, size_t column, const ExportColumn& what,
               RecordView record) {
  const FieldView& field = what.field;
  switch (field.kind) {
    case 'A':
      if (what.isoDate) {
        const DateParts date = readStoredDate(record.text(field.offset, field.size));
        // A date not set leaves the cell empty; the CSV export writes an empty field for it.
        if (!date.isSet()) return;
        // The date goes through the calendar's day serial and back, the same way isoDateOf()
        // takes, so both formats show the same day.
        const DateParts day = serialToDate(daySerial(date));
        return sheet.date(row, column, day.year, day.month, day.day);
      }
      return sheet.text(row, column, textOf(record.text(field.offset, field.size)));
    case 'S':
      // A single holding 0.1 is really 0.100000001490116 as a double; going through its shortest
      // decimal puts 0.1 in the cell.
      return sheet.number(row, column, singleAsDecimal(record.single(field.offset)));
    case 'D':
      return sheet.number(row, column, record.dbl(field.offset));
    case 'I':
      return sheet.number(row, column, record.integer(field.offset));
    default:
      return sheet.number(row, column, numericTextValue(record.text(field.offset, field.size)));
  }
}

void writeXlsx(Disk& disk, const std::string& temporary, Records& records,
               const std::vector<ExportColumn>& columns) {
  std::vector<std::string> headings;
  for (const ExportColumn& column : columns) headings.push_back(column.heading);
  XlsxWriter sheet(disk.hostPath(temporary), headings, records.count());
  uint64_t row = 0;
  records.forEach([&](RecordView record) {
    // Records are numbered from 1 here, while columns count from 0.
    ++row;
    for (size_t c = 0; c < columns.size(); ++c) writeCell(sheet, row, c, columns[c], record);
  });
  sheet.close();
}

// A bare name the store directory does not hold is looked for in the store's data
// directory, as `kps compile` finds a template: `kps export KPDITEM.001`.
std::string placeInTheStore(const std::string& file, const std::string& cwd) {
  // A path with a slash is taken as typed. A bare name is tried in the current directory first,
  // then in the data directory. When neither has it, the name comes back unchanged, and Records
  // refuses it under that name.
  if (file.find('/') != std::string::npos) return file;
  HostPlace here = placeOf(file, cwd);
  if (here.disk->exists(here.name)) return file;
  std::string whyNot;
  const std::optional<DataStore> store = openDataStore(whyNot);
  if (!store || !store->disk->exists(store->dataPath + file)) return file;
  return store->hostPath(store->dataPath + file);
}

void exportFile(const ExportRequest& request, const std::string& cwd) {
  HostPlace source = placeOf(placeInTheStore(request.file, cwd), cwd);
  const KnownFile* known = knownFileOf(source.name);
  if (known == nullptr)
    throw ExportRefused(request.file + ": not a data file the suite knows (" + knownStems() + ")");
  Records records(*source.disk, source.name, *known, request.file);
  // The catalogues are in the store's program directory, which may be on a drive kps.conf
  // names; outside a store there are none to find.
  std::string noStore;
  const std::optional<DataStore> store = openDataStore(noStore);
  HostDisk here(cwd, {});
  Disk& storeDisk = store ? static_cast<Disk&>(*store->disk) : here;
  // Holds plain pointers to disks owned by store, here and source, which must all live until
  // exportColumns() has returned.
  const NameSources names{&storeDisk, source.disk.get(),
                          storeNumberOfFile(source.name, *source.disk)};
  const std::vector<ExportColumn> columns = exportColumns(*known, names);
  HostPlace target = placeOf(request.out, cwd);
  // Compared as host paths because the source may have been found in the data directory, where its
  // typed name differs from its real place. Without this check the export would replace its own
  // source.
  if (target.disk->exists(target.name) &&
      source.disk->hostPath(source.name) == target.disk->hostPath(target.name))
    throw ExportRefused(request.out + ": is the file being exported");
  writeReplacing(*target.disk, target.name, [&](const std::string& temporary) {
    if (request.format == "xlsx")
      writeXlsx(*target.disk, temporary, records, columns);
    else
      writeCsv(*target.disk, temporary, records, columns);
  });
  std::cout << request.file << ": " << records.count() << " records exported to " << request.out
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
