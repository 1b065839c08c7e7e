/*
 * Splits the report order into groups by comparing a record's group field with a stored key. A
 * change closes the old group with its subtotals, then labels the new one and retakes the key. The
 * reader's current record and the plan's totals are shared and changed in place, so the order of
 * calls matters.
 */
#include "reports/group_breaker.h"

#include <algorithm>

#include "frame/output_format.h"

namespace kps {

GroupBreaker::GroupBreaker(ReportPlan& plan, PageWriter& page, OrderedReader& records,
                           AbortKeyWatch& watch, size_t readEnd)
    : plan_(plan), page_(page), records_(records), watch_(watch) {
  const FieldView* view = plan.groupView();
  if (view == nullptr) return;  // inside the record, as every field of the map
  offset_ = view->offset;
  size_ = view->size;
  // On a little-endian machine the field's first byte is the word's lowest, so the mask drops the
  // bytes after it: size 3 shifts by 40 and leaves 0xFFFFFF.
  if (std::endian::native == std::endian::little && size_ <= sizeof(uint64_t) &&
      offset_ + sizeof(uint64_t) <= readEnd)
    wordMask_ = ~uint64_t{0} >> (8 * (sizeof(uint64_t) - size_));
}

void GroupBreaker::takeKey(std::string_view record) {
  keyBytes_.assign(record.data() + offset_, size_);
  keyWord_ = 0;
  if (wordMask_ == 0) return;
  std::memcpy(&keyWord_, record.data() + offset_, sizeof keyWord_);
  keyWord_ &= wordMask_;
}

// Every record up to the first of another group.
void GroupBreaker::totalGroupFrom(uint64_t position) {
  std::vector<double>& totals = plan_.groupFieldTotals();
  std::fill(totals.begin(), totals.end(), 0);
  records_.read(position);
  // sameGroup() below compares with this key, so it must come from the group's first record.
  takeKey(currentRecord());
  for (uint64_t i = position; i < records_.size(); ++i) {
    watch_.check(i);
    records_.read(i);
    if (!sameGroup(currentRecord())) break;
    plan_.addFieldValues(totals);
  }
}

void GroupBreaker::breakAt(uint64_t position, std::string_view record) {
  const bool firstLine = page_.counter() == kFirstLineOfPage;
  const bool same = hasGroup_ && sameGroup(record);
  if (same && !firstLine) return;
  // A group that merely runs onto a new page is labelled again, not closed.
  if (hasGroup_ && !same) closeGroup(firstLine, false);
  groupLabel(position);
}

void GroupBreaker::closeLastGroup() {
  if (hasGroup_) closeGroup(page_.counter() == kFirstLineOfPage, true);
}

void GroupBreaker::closeGroup(bool firstLine, bool atEnd) {
  if (!firstLine && page_.counter() + 3 > kPageLimit) page_.continueGroupOnNextPage(previousLabel_);
  std::vector<double>& totals = plan_.columnValues().groupTotals;
  page_.groupTotals(totals, atEnd);
  // Cleared only after printing, so the next group adds up from zero.
  std::fill(totals.begin(), totals.end(), 0);
  followsClosedGroup_ = true;
}

void GroupBreaker::groupLabel(uint64_t position) {
  const std::string label = labelText();
  const bool continued = label == previousLabel_;
  if (plan_.preprocessed().groupPass() && !continued) {
    totalGroupFrom(position);
    // The totalling pass has moved the reader on; the key below must come from this record.
    records_.read(position);
  }
  takeKey(currentRecord());
  page_.labelLine(label, continued ? kContinued : " ");
  previousLabel_ = label;
  hasGroup_ = true;
}

// A number's text is kept for the next label: a group is labelled again on each page.
std::string GroupBreaker::labelText() {
  const PreprocessedTemplate& p = plan_.preprocessed();
  const int field = plan_.groupField();
  if (!isNumericKind(p.fieldKind(field)))
    return std::string(currentRecord().data() + offset_, size_);
  const double number = plan_.slot(p.valueSlot(field));
  // Comparing bits lets a NaN match itself and keeps 0 and -0 apart.
  if (!labelNumber_ || std::bit_cast<uint64_t>(*labelNumber_) != std::bit_cast<uint64_t>(number)) {
    labelNumber_ = number;
    labelNumberText_ = numberToText(number);
  }
  return labelNumberText_;
}

}  // namespace kps
