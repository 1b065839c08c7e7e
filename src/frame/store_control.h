#pragma once
// The store control file (KPD050) as the programs that need a store number read it.

#include <string>

namespace kps {

class Disk;
class Runtime;

// The store number of record `storeRecord` of the store control file; empty when there is
// no such record or the file cannot be read (the programs that need a store say so).
std::string storeNumberOfRecord(Runtime& runtime, float storeRecord);

// The directory that `disk` calls the current one is a store when it holds any of the
// set-up files start-up reads there: the drive paths KPD000, the system parameters KPD111
// or the store control file KPD050 (start-up makes a missing KPD000 with its blank
// record). A name that cannot be looked at counts as missing.
bool holdsSetUpFiles(Disk& disk);

}  // namespace kps
