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

// Makes (or updates) the store's row and its login role, with the password hashed on this
// side (the server never sees it in clear): the role may write only the store's own rows.
// The role is named after the database and the store ("office_store_001"), so that the
// databases of one server never share a store's role. Returns the role's name.
std::string addOfficeStore(OfficeConnection& connection, int store, const std::string& name,
                           const std::string& password);

}  // namespace kps
