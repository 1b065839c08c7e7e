/*
 * Keeps head office's PostgreSQL schema as numbered migrations and registers stores in it.
 * migrateOfficeSchema runs the migrations a database lacks, each in one transaction with the row
 * in office.schema_version that records it, so a database never stops halfway through a version.
 * requireOfficeSchema is the gate for the commands that write: they call it first, as the tables
 * have to match their statements. addOfficeStore calls a function that migration 1 creates, so it
 * needs a migrated database.
 */
#include "office/office_schema.h"

#include <iterator>

namespace kps {
namespace {

// Tables whose rows a store sends: every one has the store's number in `store`, and row
// level security lets a store's role reach only its own rows. The read-only role of the
// web view reads them all.
constexpr const char* kStoreTables[] = {"stores",  "field_definitions", "days",  "summaries",
                                        "reports", "journals",          "nights"};

// Migration 1: the whole schema of the first version. Each statement is sent on its own.
std::vector<std::string> firstSchema() {
  // The order of the list matters: stores comes before the tables that refer to it, store_roles
  // before role_store(), which reads it, and the grants after what they name. Roles belong to the
  // whole server and not to one database, so the two group roles may exist already. role_store()
  // runs with its owner's rights because stores have no grant on store_roles; it asks for
  // session_user, since current_user would be the owner there. A partition's upper bound is
  // excluded: 2026 ends before 2027-01-01.
  std::vector<std::string> sql = {
      R"(DO $$ BEGIN
           IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'kps_stores') THEN
             CREATE ROLE kps_stores NOLOGIN;
           END IF;
           IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'kps_office_view') THEN
             CREATE ROLE kps_office_view NOLOGIN;
           END IF;
         EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL;
         END $$)",
      R"(CREATE TABLE office.stores (
           store integer PRIMARY KEY CHECK (store BETWEEN 1 AND 99999),
           name text NOT NULL DEFAULT '',
           year_start date,
           current_day date,
           period smallint,
           period_start date,
           last_night_date date,
           last_night_status integer,
           last_night_at timestamptz))",
      R"(CREATE TABLE office.store_roles (
           role_name name PRIMARY KEY,
           store integer NOT NULL UNIQUE REFERENCES office.stores))",
      // The store of the role logged in; an InitPlan in the policies (called once a query).
      R"(CREATE FUNCTION office.role_store() RETURNS integer
           LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, office AS
         $$ SELECT store FROM office.store_roles WHERE role_name = session_user $$)",
      R"(CREATE TABLE office.field_definitions (
           store integer NOT NULL REFERENCES office.stores,
           field smallint NOT NULL CHECK (field BETWEEN 1 AND 85),
           descriptor text NOT NULL,
           reconcile boolean NOT NULL,
           balance_side text NOT NULL,
           gl_account text NOT NULL,
           transfer_percent double precision NOT NULL,
           PRIMARY KEY (store, field)))",
      R"(CREATE TABLE office.days (
           store integer NOT NULL REFERENCES office.stores,
           business_date date NOT NULL,
           fiscal_year integer NOT NULL,
           year_start date NOT NULL,
           period smallint NOT NULL,
           day_of_period smallint NOT NULL,
           week smallint NOT NULL,
           day_name text NOT NULL,
           totals double precision[] NOT NULL CHECK (cardinality(totals) = 85),
           sent_at timestamptz NOT NULL DEFAULT now(),
           PRIMARY KEY (store, business_date)) PARTITION BY RANGE (business_date))",
      R"(CREATE INDEX days_by_date ON office.days (business_date, store))",
      R"(CREATE INDEX days_by_period ON office.days (store, fiscal_year, period, day_of_period))",
      R"(CREATE TABLE office.summaries (
           store integer NOT NULL REFERENCES office.stores,
           business_date date NOT NULL,
           kind text NOT NULL,
           first_day date,
           last_day date,
           title text NOT NULL,
           sums double precision[] NOT NULL CHECK (cardinality(sums) = 85),
           sent_at timestamptz NOT NULL DEFAULT now(),
           PRIMARY KEY (store, business_date, kind)) PARTITION BY RANGE (business_date))",
      R"(CREATE TABLE office.reports (
           store integer NOT NULL REFERENCES office.stores,
           business_date date NOT NULL,
           folder text NOT NULL,
           name text NOT NULL,
           body text NOT NULL,
           sent_at timestamptz NOT NULL DEFAULT now(),
           PRIMARY KEY (store, business_date, folder, name)) PARTITION BY RANGE (business_date))",
      R"(CREATE TABLE office.journals (
           store integer NOT NULL REFERENCES office.stores,
           business_date date NOT NULL,
           line integer NOT NULL,
           gl_account text NOT NULL,
           descriptor text NOT NULL,
           debit numeric(14, 2) NOT NULL DEFAULT 0,
           credit numeric(14, 2) NOT NULL DEFAULT 0,
           PRIMARY KEY (store, business_date, line)) PARTITION BY RANGE (business_date))",
      R"(CREATE TABLE office.nights (
           store integer NOT NULL REFERENCES office.stores,
           business_date date NOT NULL,
           status integer NOT NULL,
           ran_at timestamptz NOT NULL DEFAULT now(),
           PRIMARY KEY (store, business_date)))",
      // One partition a calendar year for each table that grows by the day; rows of a
      // year without its own partition go to the default one.
      R"(CREATE FUNCTION office.add_year_partitions(first_year integer, last_year integer)
           RETURNS void LANGUAGE plpgsql AS $$
         DECLARE
           t text;
           y integer;
         BEGIN
           FOREACH t IN ARRAY ARRAY['days', 'summaries', 'reports', 'journals'] LOOP
             FOR y IN first_year .. last_year LOOP
               EXECUTE format('CREATE TABLE IF NOT EXISTS office.%I PARTITION OF office.%I '
                              'FOR VALUES FROM (%L) TO (%L)', t || '_' || y, t,
                              make_date(y, 1, 1), make_date(y + 1, 1, 1));
             END LOOP;
             EXECUTE format('CREATE TABLE IF NOT EXISTS office.%I PARTITION OF office.%I DEFAULT',
                            t || '_other', t);
           END LOOP;
         END $$)",
      R"(SELECT office.add_year_partitions(2020, 2036))",
      // A store's row and login role; `verifier` is the password hashed by the client.
      R"(CREATE FUNCTION office.add_store(new_store integer, new_name text, verifier text)
           RETURNS name LANGUAGE plpgsql AS $$
         DECLARE
           r text := current_database() || '_store_' || lpad(new_store::text, 3, '0');
         BEGIN
           IF length(r) > 63 THEN
             RAISE EXCEPTION 'the role name % is too long for the server', r;
           END IF;
           INSERT INTO office.stores (store, name) VALUES (new_store, new_name)
             ON CONFLICT (store) DO UPDATE SET name = EXCLUDED.name;
           BEGIN
             EXECUTE format('CREATE ROLE %I LOGIN', r);
           EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL;
           END;
           EXECUTE format('ALTER ROLE %I LOGIN PASSWORD %L', r, verifier);
           EXECUTE format('GRANT kps_stores TO %I', r);
           INSERT INTO office.store_roles (role_name, store) VALUES (r, new_store)
             ON CONFLICT (role_name) DO UPDATE SET store = EXCLUDED.store;
           RETURN r;
         END $$)",
      R"(GRANT USAGE ON SCHEMA office TO kps_stores, kps_office_view)",
      R"(GRANT EXECUTE ON FUNCTION office.role_store() TO kps_stores)",
      R"(REVOKE EXECUTE ON FUNCTION office.add_store(integer, text, text) FROM PUBLIC)",
      R"(REVOKE EXECUTE ON FUNCTION office.add_year_partitions(integer, integer) FROM PUBLIC)",
      R"(GRANT SELECT ON office.schema_version TO kps_stores, kps_office_view)",
      R"(GRANT SELECT, UPDATE ON office.stores TO kps_stores)",
      R"(GRANT SELECT, INSERT, UPDATE ON office.field_definitions, office.days, office.summaries,
           office.reports, office.nights TO kps_stores)",
      R"(GRANT SELECT, INSERT, UPDATE, DELETE ON office.journals TO kps_stores)",
  };
  // The tables must exist by now, so these statements follow the list above. The stores' own
  // grants are up there because they differ by table: only journals allows DELETE, for lines a
  // shorter journal no longer has.
  for (const char* table : kStoreTables) {
    const std::string name = std::string("office.") + table;
    sql.push_back("ALTER TABLE " + name + " ENABLE ROW LEVEL SECURITY");
    // USING limits the rows a store may see or change and WITH CHECK the rows it may write, so
    // store 7 can neither read store 8's days nor send a row numbered 8. A login without a row in
    // store_roles gets null from role_store(); the comparison is then not true, and it reaches no
    // rows.
    sql.push_back("CREATE POLICY own_rows ON " + name +
                  " TO kps_stores USING (store = (SELECT office.role_store()))"
                  " WITH CHECK (store = (SELECT office.role_store()))");
    sql.push_back("CREATE POLICY view_all ON " + name +
                  " FOR SELECT TO kps_office_view USING (true)");
    sql.push_back("GRANT SELECT ON " + name + " TO kps_office_view");
  }
  // The 85 totals of a day by number with the store's names for them, for the web view.
  sql.push_back(R"(CREATE VIEW office.day_fields WITH (security_barrier) AS
      SELECT d.store, d.business_date, f.field, f.descriptor, f.gl_account, f.balance_side,
             d.totals[f.field] AS amount
        FROM office.days d JOIN office.field_definitions f ON f.store = d.store)");
  // A view reads its tables with its owner's rights, not through the reader's policies. Only the
  // web view's role gets it, because a store with this grant would see the days of other stores.
  sql.push_back("GRANT SELECT ON office.day_fields TO kps_office_view");
  return sql;
}

// Migration 2: the web view's users, and a version a store's row carries of its days and
// definitions, so that the web view knows which stores changed without reading their days.
std::vector<std::string> webViewSchema() {
  // note_changed_stores() is not SECURITY DEFINER, so it updates office.stores as the role that is
  // pushing: it depends on the stores' UPDATE grant and the own_rows policy of migration 1.
  std::vector<std::string> sql = {
      R"(CREATE TABLE office.web_users (
           name text PRIMARY KEY CHECK (name ~ '^[A-Za-z0-9._@-]{1,64}$'),
           password_hash text NOT NULL,
           stores integer[],
           created_at timestamptz NOT NULL DEFAULT now()))",
      "GRANT SELECT ON office.web_users TO kps_office_view",
      // A login of the web view: it may read, nothing else; `verifier` is the password
      // hashed by the client.
      R"(CREATE FUNCTION office.add_view_login(login name, verifier text) RETURNS void
           LANGUAGE plpgsql AS $$
         BEGIN
           BEGIN
             EXECUTE format('CREATE ROLE %I LOGIN', login);
           EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL;
           END;
           EXECUTE format('ALTER ROLE %I LOGIN PASSWORD %L', login, verifier);
           EXECUTE format('GRANT kps_office_view TO %I', login);
         END $$)",
      "REVOKE EXECUTE ON FUNCTION office.add_view_login(name, text) FROM PUBLIC",
      "ALTER TABLE office.stores ADD COLUMN data_version bigint NOT NULL DEFAULT 0",
      // One update of a store's row a statement, whatever the number of rows it wrote; an
      // upsert that changed nothing leaves the row as it was.
      R"(CREATE FUNCTION office.note_changed_stores() RETURNS trigger LANGUAGE plpgsql AS $$
         BEGIN
           UPDATE office.stores s SET data_version = s.data_version + 1
            WHERE s.store IN (SELECT DISTINCT store FROM changed);
           RETURN NULL;
         END $$)",
  };
  // PostgreSQL allows a transition table only on a trigger for a single event, hence two triggers
  // a table. An upsert fires both, each with its own rows: for one new day the INSERT trigger sees
  // one row and raises data_version by 1, while the UPDATE trigger sees none. Three changed days,
  // sent as three statements, raise it by 3.
  for (const char* table : {"days", "field_definitions"})
    for (const char* event : {"INSERT", "UPDATE"})
      sql.push_back(std::string("CREATE TRIGGER ") + table + "_" + event + "_noted AFTER " + event +
                    " ON office." + table +
                    " REFERENCING NEW TABLE AS changed FOR EACH STATEMENT"
                    " EXECUTE FUNCTION office.note_changed_stores()");
  return sql;
}

using Migration = std::vector<std::string> (*)();
// The place in this array is the version: firstSchema is 1, webViewSchema 2. New migrations go at
// the end; a change to one already installed would not reach that database, because its number is
// recorded as done.
constexpr Migration kMigrations[] = {firstSchema, webViewSchema};

// Every migration and the check of the version take this lock, so two inits at once wait
// for each other.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(2027012701)";

}  // namespace

int officeSchemaVersion() {
  return static_cast<int>(std::size(kMigrations));
}

// Works before the schema exists too, as init asks for the version first; 0 means that nothing is
// installed. to_regclass gives null for an unknown table, where selecting from it would be an
// error.
int installedSchemaVersion(OfficeConnection& connection) {
  OfficeResult exists = connection.run("SELECT to_regclass('office.schema_version') IS NOT NULL");
  if (exists.text(0, 0) != "t") return 0;
  OfficeResult version =
      connection.run("SELECT coalesce(max(version), 0) FROM office.schema_version");
  return static_cast<int>(version.number(0, 0));
}

// Brings the database up one version at a time and returns the versions this call applied, in
// rising order. An empty database gives {1, 2}, one at version 1 gives {2}, an up to date one an
// empty list. When a migration fails, those committed before it stay, and the next init goes on
// from there.
std::vector<int> migrateOfficeSchema(OfficeConnection& connection) {
  {
    // The version table gets a transaction of its own, since the loop reads it and migration 1
    // grants rights on it.
    OfficeTransaction start(connection);
    connection.run(kMigrationLock);
    connection.run("CREATE SCHEMA IF NOT EXISTS office");
    connection.run(
        "CREATE TABLE IF NOT EXISTS office.schema_version (version integer PRIMARY KEY,"
        " applied_at timestamptz NOT NULL DEFAULT now())");
    start.commit();
  }
  std::vector<int> applied;
  for (int version = 1; version <= officeSchemaVersion(); ++version) {
    OfficeTransaction migration(connection);
    connection.run(kMigrationLock);
    // The lock ended with the previous transaction, so another init may have migrated in between;
    // the version has to be read again under the new lock.
    const int installed = installedSchemaVersion(connection);
    if (installed > officeSchemaVersion())
      throw OfficeError("the database's schema is version " + std::to_string(installed) +
                        ", newer than this kps-office knows (" +
                        std::to_string(officeSchemaVersion()) + "); nothing was changed");
    if (installed >= version) continue;
    // Versions count from 1 and the array from 0. PostgreSQL's DDL is transactional: if one
    // statement fails, the tables made before it in this migration go too, and no version is
    // recorded.
    for (const std::string& statement : kMigrations[version - 1]()) connection.run(statement);
    connection.run("INSERT INTO office.schema_version (version) VALUES ($1)",
                   {std::to_string(version)});
    migration.commit();
    applied.push_back(version);
  }
  // A newer schema is refused even when nothing was to be done.
  requireOfficeSchema(connection);
  return applied;
}

// Demands exactly the version this program knows: at version 2, an installed 0 or 1 asks for init
// and a 3 is refused as newer. Either way the columns and functions the statements name might not
// be there.
void requireOfficeSchema(OfficeConnection& connection) {
  const int installed = installedSchemaVersion(connection);
  if (installed == officeSchemaVersion()) return;
  if (installed > officeSchemaVersion())
    throw OfficeError("the database's schema is version " + std::to_string(installed) +
                      ", newer than this kps-office knows (" +
                      std::to_string(officeSchemaVersion()) + ")");
  throw OfficeError("the database's schema is version " + std::to_string(installed) +
                    "; run kps-office init to bring it to version " +
                    std::to_string(officeSchemaVersion()));
}

// Registers the store, or renews it when it is there already: add_store() then keeps the role and
// sets the new password. The login must be the owner or a superuser, because migration 1 takes
// EXECUTE away from PUBLIC. Returns the role's name.
std::string addOfficeStore(OfficeConnection& connection, int store, const std::string& name,
                           const std::string& password) {
  if (store < 1 || store > 99999) throw OfficeError("a store number is 1 to 99999");
  // A SCRAM verifier does not depend on the role's name.
  const std::string verifier = connection.encryptPassword(password, "store");
  // Creating a role is transactional as well, so the store's row, its role and the entry in
  // store_roles come together or not at all.
  OfficeTransaction transaction(connection);
  OfficeResult role = connection.run("SELECT office.add_store($1, $2, $3)",
                                     {std::to_string(store), name, verifier});
  transaction.commit();
  return role.text(0, 0);
}

}  // namespace kps
