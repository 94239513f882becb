// The data access on ODBC: the Windows ODBC API in the library, unixODBC natively. A database
// is an ODBC data source (user and system data sources are listed) or a whole connection
// string. Names in SQL are always quoted with the driver's identifier quote character.
//
// Rows come a rowset at a time into bound buffers, each value read to at most kLongestValue
// characters: a million rows cost a few thousand calls, not a call per value, and a value of
// a hundred megabytes costs no more than one of a kilobyte. A database that another program
// has locked is waited for in short steps, up to busy_limit() seconds, with the busy observer
// told; the SQLite driver neither makes a missing database file nor waits on its own.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbclimp/data_access.h"

namespace talvo::dbclimp {

class OdbcDataAccess : public DataAccess {
 public:
  OdbcDataAccess();
  ~OdbcDataAccess() override;
  OdbcDataAccess(const OdbcDataAccess&) = delete;
  OdbcDataAccess& operator=(const OdbcDataAccess&) = delete;

  /// The data sources; a name of any length that ODBC gives.
  Status ListDatabases(std::vector<std::string>* names) override;
  /// The tables, each once: by its name, or as "schema.table" where tables of one name lie
  /// in several schemas.
  Status ListTables(const std::string& database, std::vector<std::string>* names) override;
  /// The fields of exactly the table listed under that name.
  Status ListFields(const std::string& database, const std::string& table,
                    std::vector<std::string>* names) override;
  Status CountRows(const std::string& database, const std::string& table, int64_t* count) override;
  Status ReadRows(const std::string& database, const std::string& table, const std::vector<std::string>& fields,
                  std::unique_ptr<RowReader>* rows) override;

  /// `name` quoted with `quote`, every `quote` inside it doubled.
  static std::string QuoteName(const std::string& name, const std::string& quote);
  /// The connection string for a database: a connection string as it stands, a data source
  /// name as "DSN=name". A name that would change the string's meaning is refused.
  static Status ConnectionString(const std::string& database, std::string* out);
  /// The value of `key` (any case) in a connection string, "" when it has none.
  static std::string ConnectionValue(const std::string& connect, const std::string& key);

 private:
  struct Connection;
  struct TableName {
    std::string schema, name;
  };
  Status Connect(const std::string& database, Connection** out);
  /// The driver a connection string reaches (by its driver or data source), in lower case;
  /// "" when it is not known.
  std::string DriverOf(const std::string& connect) const;
  /// The table listed as `table`, quoted, with its schema where it has one.
  std::string TableRef(Connection* c, const std::string& table) const;
  /// Runs `attempt` again while it fails only because the database is locked (it says so in
  /// `*locked`), until busy_limit() seconds have passed.
  Status WhileLocked(const std::string& database, const std::function<Status(bool* locked)>& attempt);

  void* env_ = nullptr;
  Status env_status_;
  std::map<std::string, std::string> source_drivers_;  // data source -> its driver, as listed
  std::map<std::string, std::unique_ptr<Connection>> connections_;
};

}  // namespace talvo::dbclimp
