#pragma once
// The store control file (KPD050) as the programs that need a store number read it.

#include <string>

namespace kps {

class Runtime;

// The store number of record `storeRecord` of the store control file; empty when there is
// no such record or the file cannot be read (the programs that need a store say so).
std::string storeNumberOfRecord(Runtime& runtime, float storeRecord);

}  // namespace kps
