#pragma once
// Head office's schema, versioned: the migrations in order, each run in a transaction of
// its own and noted in office.schema_version; a database whose schema is newer than this
// program knows is refused.

#include <string>
#include <vector>

#include "office/office_database.h"

namespace kps {

// The schema version this program writes and reads.
int officeSchemaVersion();

// The version the database holds (0: none yet).
int installedSchemaVersion(OfficeConnection& connection);

// Brings the schema up to officeSchemaVersion(); returns the versions applied. Throws
// OfficeError for a newer schema (nothing is changed then) or a failed migration (that
// migration is rolled back, the ones before it stay).
std::vector<int> migrateOfficeSchema(OfficeConnection& connection);

// Throws OfficeError unless the database holds exactly this program's schema version.
void requireOfficeSchema(OfficeConnection& connection);

// The login role name of a store ("kps_store_001"); the store's number is 1 to 99999.
std::string storeRoleName(int store);

// Makes (or updates) the store's row and its login role, with the password hashed on this
// side (the server never sees it in clear): the role may write only the store's own rows.
void addOfficeStore(OfficeConnection& connection, int store, const std::string& name,
                    const std::string& password);

}  // namespace kps
