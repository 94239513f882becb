// The data-access port of the import: databases, their tables, a table's fields and rows.
// A database is named as the user picked it (an ODBC data source name) or given as a whole
// connection string. Every failure comes back as a Status whose message the caller shows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/status.h"

namespace talvo::dbclimp {

/// Rows of one table, read forward once, in the order the database returns them.
class RowReader {
 public:
  virtual ~RowReader() = default;
  /// Moves to the next row: true with a row, false at the end or on an error (then
  /// `status` holds it). The values of the row are the display texts of the requested
  /// fields, in the requested order; NULL reads as the empty text.
  virtual bool Next(Status* status) = 0;
  virtual const std::vector<std::string>& Values() const = 0;
};

class DataAccess {
 public:
  virtual ~DataAccess() = default;

  /// The databases the user may pick, sorted.
  virtual Status ListDatabases(std::vector<std::string>* names) = 0;
  /// The tables of a database, system tables included, names without extensions. Opening the
  /// database may ask the user to log in (see set_prompt_window).
  virtual Status ListTables(const std::string& database, std::vector<std::string>* names) = 0;
  /// The field names of a table in column order.
  virtual Status ListFields(const std::string& database, const std::string& table,
                            std::vector<std::string>* names) = 0;
  /// The number of rows of a table.
  virtual Status CountRows(const std::string& database, const std::string& table, int64_t* count) = 0;
  /// Opens the rows of a table, with the values of `fields` (names as ListFields gives them;
  /// a name may repeat).
  virtual Status ReadRows(const std::string& database, const std::string& table,
                          const std::vector<std::string>& fields, std::unique_ptr<RowReader>* rows) = 0;

  /// The window that owns a login prompt of the database layer (0: none, no prompt).
  void set_prompt_window(uintptr_t window) { prompt_window_ = window; }
  uintptr_t prompt_window() const { return prompt_window_; }

 private:
  uintptr_t prompt_window_ = 0;
};

/// A table opened for browsing in a read-only grid: its fields, its row count, and its rows
/// by number, read from the database on first use and kept.
class TableBrowser {
 public:
  /// Opens the table; fails as the data access fails.
  static Status Open(DataAccess& data, const std::string& database, const std::string& table,
                     std::unique_ptr<TableBrowser>* out);

  const std::string& database() const { return database_; }
  const std::string& table() const { return table_; }
  const std::vector<std::string>& fields() const { return fields_; }
  /// Rows as counted when the table was opened.
  int64_t row_count() const { return count_; }
  /// The display texts of row `row` (0-based); an empty row past the end of what the table
  /// really holds or after a reading error (see error()).
  const std::vector<std::string>& Row(int64_t row);
  const Status& error() const { return error_; }

 private:
  std::string database_, table_;
  std::vector<std::string> fields_;
  int64_t count_ = 0;
  std::unique_ptr<RowReader> reader_;
  std::vector<std::vector<std::string>> rows_;
  std::vector<std::string> empty_;
  Status error_;
  bool at_end_ = false;
};

}  // namespace talvo::dbclimp
