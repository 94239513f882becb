// The data-access port of the import: databases, their tables, a table's fields and rows.
// A database is named as the user picked it (an ODBC data source name) or given as a whole
// connection string. Every failure comes back as a Status whose message the caller shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace talvo::dbclimp {

/// The most characters of a value that are ever read. The import refuses a value of more
/// than 1024 characters, so a longer one is read only as far as it takes to know that: its
/// first kLongestValue characters stand for it.
constexpr size_t kLongestValue = 1025;

/// Rows of one table, read forward once, in the order the database returns them.
class RowReader {
 public:
  virtual ~RowReader() = default;
  /// Moves to the next row: true with a row, false at the end or on an error (then
  /// `status` holds it).
  virtual bool Next(Status* status) = 0;
  /// The display text of requested field `column` (in the requested order) in the current
  /// row, at most kLongestValue characters of it; NULL reads as the empty text. Valid until
  /// the next call of Next.
  virtual std::string_view Value(size_t column) const = 0;
};

/// Told while the data access waits for a database that another program has locked.
class BusyObserver {
 public:
  virtual ~BusyObserver() = default;
  /// The wait goes on: `waited` seconds so far, of at most `limit`.
  virtual void Busy(int waited, int limit) = 0;
  /// The wait is over, whether the lock went or the wait gave up.
  virtual void BusyOver() = 0;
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

  /// How long a locked database is waited for before the operation fails, and who is told
  /// while it lasts (null: nobody).
  void set_busy_limit(int seconds) { busy_limit_ = seconds; }
  int busy_limit() const { return busy_limit_; }
  void set_busy_observer(BusyObserver* observer) { busy_observer_ = observer; }
  BusyObserver* busy_observer() const { return busy_observer_; }

 private:
  uintptr_t prompt_window_ = 0;
  int busy_limit_ = 30;
  BusyObserver* busy_observer_ = nullptr;
};

/// A table opened for browsing in a read-only grid: its fields, its row count, and its rows
/// by number, read from the database on first use. Only the rows read last are kept (a grid
/// scrolled to the end of a large table would otherwise hold all of it in the host's
/// memory); a row before them is read again from the start of the table.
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
  /// The display texts of row `row` (0-based), valid until the next call; an empty row past
  /// the end of what the table really holds or after a reading error (see error()).
  const std::vector<std::string>& Row(int64_t row);
  const Status& error() const { return error_; }

  /// The most rows kept at a time.
  static constexpr size_t kKeptRows = 1024;

 private:
  DataAccess* data_ = nullptr;
  std::string database_, table_;
  std::vector<std::string> fields_;
  int64_t count_ = 0;
  std::unique_ptr<RowReader> reader_;
  std::deque<std::vector<std::string>> rows_;  // rows first_, first_ + 1, ...
  int64_t first_ = 0;
  std::vector<std::string> empty_;
  Status error_;
  bool at_end_ = false;
};

}  // namespace talvo::dbclimp
