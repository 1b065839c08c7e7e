#pragma once
// The report order of the records: the keys' ascending byte order (a shorter key that is
// a prefix of a longer one first); records with equal keys (possible beyond 9,999
// records, as only the last four digits of the record number enter the key) keep their
// record-number order.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/sort_key_table.h"

namespace kps {

// Orders entries 1 to count of `keys` ascending, carrying `order` along: afterwards
// order[i] is the entry of `order` (as it was) whose key comes i-th. Equal keys keep
// their entry order. Entry 0 of both is not used. O(n log n) for any keys.
void sortRecordOrder(const SortKeyTable& keys, std::vector<int32_t>& order, size_t count);
// The same for keys that are not needed afterwards: the sort may use their table as its
// own room, so their bytes are undefined when it returns.
void sortRecordOrder(SortKeyTable&& keys, std::vector<int32_t>& order, size_t count);

}  // namespace kps
