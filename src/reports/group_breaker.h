#pragma once
// The groups of a report: a group is a run of records of the report order whose group
// field (sort field 1) holds the same bytes. The breaker decides where one ends, closes
// it with its subtotals, labels the next (again on each page it continues on), and, when
// the template asks for it, totals a group's fields over all its records before its first
// line (selection does not apply).

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "frame/record_layout.h"
#include "reports/abort_key_watch.h"
#include "reports/ordered_reader.h"
#include "reports/page_writer.h"
#include "reports/report_plan.h"

namespace kps {

class GroupBreaker {
 public:
  // `readEnd`: the end of the bytes each record read holds (the group field is compared
  // as one word when the 8 bytes from its first lie within them).
  GroupBreaker(ReportPlan& plan, PageWriter& page, OrderedReader& records, AbortKeyWatch& watch,
               size_t readEnd);

  // Whether `record` (its bytes) is of the group the key was last taken from. Inline: it
  // is asked for every record.
  bool sameGroup(std::string_view record) const {
    if (wordMask_ != 0) {
      uint64_t word = 0;
      std::memcpy(&word, record.data() + offset_, sizeof word);
      return (word & wordMask_) == keyWord_;
    }
    const std::string_view bytes(record.data() + offset_, size_);
    if (bytes.size() != keyBytes_.size()) return false;
    // In place: a group field of a few bytes costs less so than a call to the library.
    for (size_t i = 0; i < bytes.size(); ++i)
      if (bytes[i] != keyBytes_[i]) return false;
    return true;
  }

  // The group field totals of the group that starts at `position` of the report order.
  void totalGroupFrom(uint64_t position);
  // The current record, at `position` of the order (its bytes `record`), as a selected
  // record of a report with a group field: the group before it closed when it starts a
  // new one, and a label when it is the first of its group or of its page.
  // Inline: most records are of the group before them.
  void check(uint64_t position, std::string_view record) {
    if (hasGroup_ && page_.counter() != kFirstLineOfPage && sameGroup(record)) return;
    breakAt(position, record);
  }
  void closeLastGroup();
  // Whether a group was closed before the current record (a group running total starts
  // again): true once, after each close.
  bool takeFollowsClosedGroup() { return std::exchange(followsClosedGroup_, false); }

 private:
  void breakAt(uint64_t position, std::string_view record);
  void takeKey(std::string_view record);
  void closeGroup(bool firstLine, bool atEnd);
  void groupLabel(uint64_t position);
  std::string labelText();
  std::string_view currentRecord() const { return records_.current(); }

  ReportPlan& plan_;
  PageWriter& page_;
  OrderedReader& records_;
  AbortKeyWatch& watch_;
  size_t offset_ = 0;  // the group field's bytes in a record (none without it)
  size_t size_ = 0;
  uint64_t wordMask_ = 0;  // the group field's bytes in a word; 0: compared byte by byte
  uint64_t keyWord_ = 0;
  std::string keyBytes_;
  bool hasGroup_ = false;
  bool followsClosedGroup_ = false;
  std::string previousLabel_;
  std::optional<double> labelNumber_;  // the number labelNumberText_ was written for
  std::string labelNumberText_;
};

}  // namespace kps
