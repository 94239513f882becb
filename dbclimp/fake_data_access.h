// Databases in memory for the tests: tables with fields and rows, and failures on demand.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dbclimp/data_access.h"

namespace talvo::dbclimp {

class FakeDataAccess : public DataAccess {
 public:
  struct Table {
    std::vector<std::string> fields;
    std::vector<std::vector<std::optional<std::string>>> rows;  // nullopt: NULL
  };
  struct Database {
    std::map<std::string, Table> tables;  // listed in name order
    bool needs_login = false;             // opening it asks for a login
  };

  /// Adds a table; every row must have as many values as there are fields.
  Table& AddTable(const std::string& database, const std::string& table, std::vector<std::string> fields);

  Status ListDatabases(std::vector<std::string>* names) override;
  Status ListTables(const std::string& database, std::vector<std::string>* names) override;
  Status ListFields(const std::string& database, const std::string& table,
                    std::vector<std::string>* names) override;
  Status CountRows(const std::string& database, const std::string& table, int64_t* count) override;
  Status ReadRows(const std::string& database, const std::string& table, const std::vector<std::string>& fields,
                  std::unique_ptr<RowReader>* rows) override;

  std::map<std::string, Database> databases;
  /// Tables that cannot be opened (their fields, count and rows fail).
  std::set<std::string> broken_tables;
  /// The answer of the login prompt: true logs in, false cancels.
  bool login_answer = true;
  /// Login prompts shown, with the window that owned each.
  std::vector<uintptr_t> prompts;
  /// Databases logged in to.
  std::set<std::string> connected;
  /// Row count reported in place of the real one (a table that changes while it is read).
  std::map<std::string, int64_t> reported_counts;
  /// Tables whose reading fails at this (1-based) row, as a damaged file does.
  std::map<std::string, size_t> failing_rows;

 private:
  Status Open(const std::string& database, Database** db);
  Status Find(const std::string& database, const std::string& table, Table** t);
};

}  // namespace talvo::dbclimp
