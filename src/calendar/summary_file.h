#pragma once
// The summary file KPDSUMM (DataPath + "kpdsumm", no store extension): one 720-byte
// record per store of the store control file, in its order, holding the store's title
// (field 86, 40 characters) and the sums over one span of days of its financial totals
// 1-85 (MBF doubles, the singles of the day records included). The summary extraction
// KP0855 rebuilds it whole for one span; the report writer reads it as its summary data
// sources.

#include <string_view>

#include "calendar/financial_file.h"
#include "frame/record_layout.h"

namespace kps {

inline constexpr std::string_view kSummaryFileBase = "KPDSUMM";
inline constexpr size_t kSummaryRecordLength = 720;
inline constexpr int kSummaryTitleField = 86;
inline constexpr FieldRun kSummaryRuns[] = {
    {kSummaryTitleField, kSummaryTitleField, 'A', 40, "SUMMARY TITLE"},
    {1, kFinancialTotalCount, 'D', 8},
};
inline constexpr Layout kSummaryLayout{"SUMMARY FILE", kSummaryRecordLength, kSummaryFileBase,
                                       kSummaryRuns};
inline constexpr FieldSpan kSummaryTitle = fieldSpan(kSummaryLayout, kSummaryTitleField);

// The spans, by the numbers the report writer gives its summary data sources.
enum class SummaryKind { kCurrentDay = 6, kWeekToDate = 7, kPeriodToDate = 8 };

}  // namespace kps
