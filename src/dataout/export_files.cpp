/*
 * Decides which data files can be exported and what their columns are called. knownFileOf()
 * matches a file name to an entry of one fixed table, which gives the record layout and flags for
 * special fields. exportColumns() walks that layout and picks a heading for each field, reading
 * the field catalogue or the store's financial definitions where the entry calls for them. A
 * missing naming file is not an error: its list stays empty and the next source of names is used.
 */
#include "dataout/export_files.h"

#include <cctype>
#include <set>

#include "calendar/dates.h"
#include "calendar/financial_file.h"
#include "calendar/summary_file.h"
#include "costing/recipe_files.h"
#include "dataout/field_text.h"
#include "decode/decode_files.h"
#include "financial/definition_files.h"
#include "frame/record_file.h"
#include "frame/setup_files.h"
#include "platform/error.h"
#include "platform/letter_case.h"
#include "reports/data_sources.h"

namespace kps::dataout {
namespace {

// Stems are compared whole and in upper case, so entries must be written in upper case, and KPDFIN
// and KPDFINV stay distinct. The table lives as long as the program, which keeps the pointers
// knownFileOf() returns valid.
const std::vector<KnownFile>& knownFiles() {
  static const std::vector<KnownFile> files = {
      {"KPDINVT", &dataLayout(kInventoryLayoutNumber), "kpdfinv", false, false},
      {"KPDPAY", &dataLayout(kPayrollLayoutNumber), "kpdfpay", false, false},
      {"KPDITEM", &dataLayout(kSalesItemLayoutNumber), "kpdfsls", false, false},
      {"KPDHOUR", &decode::kHourlyLayout, "kpdfhr", false, false},
      {"KPDFIN", &kFinancialLayout, "", true, true},
      {"KPDSUMM", &kSummaryLayout, "", true, false},
      {"KPDDFINA", &kFieldDefinitionLayout, "", false, false},
      {"KPDDFINB", &kFieldInstructionLayout, "", false, false},
      {"KPDPOS", &kPosTotalLayout, "", false, false},
      {"KPDINTRN", &kInternalTotalLayout, "", false, false},
      {"KPDFINV", &kFieldCatalogueLayout, "", false, false},
      {"KPDFPAY", &kFieldCatalogueLayout, "", false, false},
      {"KPDFSLS", &kFieldCatalogueLayout, "", false, false},
      {"KPDFHR", &kFieldCatalogueLayout, "", false, false},
      {"KPDRECP", &kRecipeLayout, "", false, false},
      {"KPDSRECP", &kSubRecipeLayout, "", false, false},
      {"KPDBRECP", &kBatchRecipeLayout, "", false, false},
      {"KPDAYSTK", &decode::kDayPartLayout, "", false, false},
      {"KPD000", &setup::kDriveSpecLayout, "", false, false},
      {"KPD111", &setup::kSystemParameterLayout, "", false, false},
      {"KPD050", &setup::kStoreControlLayout, "", false, false},
      {"KPD010", &setup::kSystemLayout, "", false, false},
      {"KPDPCT", &setup::kCommLayout, "", false, false},
      {"KPDPDATE", &decode::kPollDateLayout, "", false, false},
  };
  return files;
}

// The descriptions of a field catalogue by field number (index 0 unused); empty when the
// catalogue is not there.
std::vector<std::string> catalogueDescriptions(Disk& storeDisk, std::string_view catalogue) {
  std::string programPath;
  const std::string drives(setup::kDriveSpecFile);
  if (storeDisk.exists(drives) && !storeDisk.isDirectory(drives)) {
    RecordFile file = RecordFile::openExisting(storeDisk, drives, setup::kDriveSpecRecordLength);
    if (file.recordCount() >= 1) {
      // The path ends at the first blank of the field. If KPD000 is absent or has no records, the
      // path stays empty and the catalogue is looked for in the store directory itself.
      const std::string field = fieldText(file.read(1), fieldSpan(setup::kDriveSpecLayout, 3));
      programPath = field.substr(0, field.find(' '));
    }
  }
  // The closing dot is the DOS way to write a name with an empty extension.
  const std::string name = programPath + std::string(catalogue) + ".";
  std::vector<std::string> descriptions;
  if (!storeDisk.exists(name) || storeDisk.isDirectory(name)) return descriptions;
  RecordFile file = RecordFile::openExisting(storeDisk, name, kFieldCatalogueLayout.recordLength);
  // One slot more than there are records, so that a field number, counted from 1, is the index
  // without any shift.
  descriptions.resize(file.recordCount() + 1);
  const FieldSpan description = fieldSpan(kFieldCatalogueLayout, 1);
  for (uint64_t k = 1; k <= file.recordCount(); ++k)
    descriptions[k] = textOf(fieldText(file.read(k), description));
  return descriptions;
}

// The Descriptors of the store's financial fields (index 0 unused); empty without the file.
std::vector<std::string> financialDescriptors(Disk& fileDisk, const std::string& storeNumber) {
  std::vector<std::string> descriptors;
  if (storeNumber.empty()) return descriptors;
  // The definitions are kept per store, with the store number as the extension; without a number
  // there is no file to look for.
  const std::string name = std::string(kFieldDefinitionFile) + "." + storeNumber;
  if (!fileDisk.exists(name) || fileDisk.isDirectory(name)) return descriptors;
  RecordFile file = RecordFile::openExisting(fileDisk, name, FieldDefinition::kLength);
  descriptors.resize(file.recordCount() + 1);
  for (uint64_t k = 1; k <= file.recordCount(); ++k) {
    const std::string descriptor = textOf(readFieldDefinition(file, k).descriptor());
    // An "undefined" descriptor is left blank, so that the field gets its "TOTAL n" heading
    // instead of several columns all called "undefined".
    if (descriptor != "undefined") descriptors[k] = descriptor;
  }
  return descriptors;
}

// A number past the end of the list gives an empty text. This also covers the empty list of a
// missing file, so callers need no check of their own.
std::string describedOr(const std::vector<std::string>& descriptions, int number) {
  const auto k = static_cast<size_t>(number);
  return k < descriptions.size() ? descriptions[k] : std::string();
}

}  // namespace

// Takes DOS and host paths alike: "data/kpditem.001" loses its directory, is cut at the first dot
// and matches as KPDITEM. A name without a dot is its own stem.
const KnownFile* knownFileOf(std::string_view fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
  const std::string stem = upperCase(fileName.substr(0, fileName.find('.')));
  for (const KnownFile& file : knownFiles())
    if (file.stem == stem) return &file;
  return nullptr;
}

std::string knownStems() {
  std::string stems;
  for (const KnownFile& file : knownFiles())
    stems += (stems.empty() ? "" : " ") + std::string(file.stem);
  return stems;
}

std::vector<ExportColumn> exportColumns(const KnownFile& file, const NameSources& names) {
  std::vector<std::string> described;
  if (!file.catalogue.empty() && names.storeDisk != nullptr)
    described = catalogueDescriptions(*names.storeDisk, file.catalogue);
  std::vector<std::string> descriptors;
  if (file.financialTotals && names.fileDisk != nullptr)
    descriptors = financialDescriptors(*names.fileDisk, names.storeNumber);
  std::vector<ExportColumn> columns;
  std::set<std::string> taken;
  const FieldMap map(*file.layout);
  for (const FieldView& view : map.views()) {
    // The sources are tried from the most specific to the most general, each one only while the
    // heading is still empty. The order matters: "TOTAL n" fills in for a financial total before
    // the layout's own field name is considered.
    ExportColumn column{describedOr(described, view.number), view, false};
    if (column.heading.empty() && file.financialTotals && view.number <= kFinancialTotalCount) {
      column.heading = describedOr(descriptors, view.number);
      if (column.heading.empty()) column.heading = "TOTAL " + std::to_string(view.number);
    }
    if (column.heading.empty()) column.heading = fieldName(*file.layout, view.number);
    if (column.heading.empty()) column.heading = "FIELD " + std::to_string(view.number);
    // This flag makes both writers treat the field as a date; otherwise the stored digits would
    // come out as they are.
    if (file.dayRecords && view.number == day_field::kDateField) column.isoDate = true;
    // insert() reports whether the heading is new. If fields 3 and 7 are both described as "FOOD",
    // the columns become "FOOD" and "FOOD (7)". The longer heading is recorded too, so a later
    // field with that very text is also seen as a repeat.
    if (!taken.insert(column.heading).second) {
      column.heading += " (" + std::to_string(view.number) + ")";
      taken.insert(column.heading);
    }
    columns.push_back(std::move(column));
  }
  return columns;
}

std::string isoDateOf(std::string_view stored) {
  const DateParts date = readStoredDate(stored);
  // Tested before the calendar is used, so that an unset date gives an empty text and is not
  // converted to a day.
  if (!date.isSet()) return {};
  const DateTexts texts = serialToScreenDate(daySerial(date));
  return texts.year + "-" + texts.month + "-" + texts.day;
}

}  // namespace kps::dataout
