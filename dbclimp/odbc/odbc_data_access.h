// The data access on ODBC: the Windows ODBC API in the library, unixODBC natively. A database
// is an ODBC data source (user and system data sources are listed) or a whole connection
// string. Names in SQL are always quoted with the driver's identifier quote character.
#pragma once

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

  Status ListDatabases(std::vector<std::string>* names) override;
  Status ListTables(const std::string& database, std::vector<std::string>* names) override;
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

 private:
  struct Connection;
  Status Connect(const std::string& database, Connection** out);
  Status TableRef(Connection* c, const std::string& table, std::string* sql);

  void* env_ = nullptr;
  Status env_status_;
  std::map<std::string, std::unique_ptr<Connection>> connections_;
};

}  // namespace talvo::dbclimp
