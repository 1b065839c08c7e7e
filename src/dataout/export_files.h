#pragma once
// The data files an export knows, each read through the layout its owner declares: the
// report writer's data files, the financial and summary files, the financial definitions,
// the P.O.S. totals and internals, the field catalogues, the recipe files, the day-part
// stock and the set-up files. A file is known by its name's stem ("KPDITEM" of
// "KPDITEM.001", in any letter case).

#include <string>
#include <string_view>
#include <vector>

#include "frame/record_layout.h"
#include "platform/disk.h"

namespace kps::dataout {

struct KnownFile {
  std::string_view stem;
  const Layout* layout;
  std::string_view catalogue;  // the field catalogue describing its fields ("" none)
  bool financialTotals;        // fields 1-85 are financial totals (KPDFIN, KPDSUMM)
  bool dayRecords;             // the financial file: field 91 is the day's date
};

// The file a name belongs to, or nullptr for a name the suite does not know.
const KnownFile* knownFileOf(std::string_view fileName);
// The stems known, for the message that refuses another name.
std::string knownStems();

// One column of an export: its heading and the field it shows.
struct ExportColumn {
  std::string heading;
  FieldView field;
  bool isoDate = false;  // the day's date (field 91 of a day record) as YYYY-MM-DD
};

// Where to look for the names of fields: the store directory's disk (its KPD000 names the
// program directory of the catalogues) and the directory and store number of the file
// (its financial definitions give the financial fields' descriptors).
struct NameSources {
  Disk* storeDisk = nullptr;
  Disk* fileDisk = nullptr;
  std::string storeNumber;  // the file's extension, or the store control file's first store
};

// The columns of `file` in the order its layout lists the fields. Headings: the field
// catalogue's description, the financial field's Descriptor (else "TOTAL n"), else the
// owner's name of the field, else "FIELD n"; a heading that would repeat one before it
// gets " (n)".
std::vector<ExportColumn> exportColumns(const KnownFile& file, const NameSources& names);

// YYYY-MM-DD of a stored date YYYYMMDD through the calendar; "" for a date not set.
std::string isoDateOf(std::string_view stored);

}  // namespace kps::dataout
