/*
 * Serves in-memory tables through the data access interface for tests, with logins, failures and
 * row counts set by the test. Every table call goes through Find, which goes through Open first,
 * so reading a table of a login database prompts just as opening it does. ReadRows turns the asked
 * field names into column positions once, and the FakeRows reader it returns steps through the
 * rows by those positions.
 */
#include "dbclimp/fake_data_access.h"

namespace talvo::dbclimp {

namespace {

class FakeRows : public RowReader {
 public:
  FakeRows(const FakeDataAccess::Table& table, std::vector<size_t> columns, size_t failing_row)
      : table_(table), columns_(std::move(columns)), failing_row_(failing_row) {}
  // next_ is the 1-based number of the current row. A failing_row_ of 0 never matches, since next_
  // is at least 1 after the increment; with 3, rows 1 and 2 are read and the third call reports
  // the error.
  bool Next(Status* status) override {
    if (next_ >= table_.rows.size()) return false;
    if (++next_ == failing_row_) {
      // Jumping to the end makes every later call return false without a second error.
      next_ = table_.rows.size();
      *status = Status::Error("database disk image is malformed");
      return false;
    }
    return true;
  }
  std::string_view Value(size_t column) const override {
    // Before the first Next, and for a column past the asked fields, a short row or a NULL, the
    // value is empty.
    if (next_ == 0 || column >= columns_.size()) return {};
    const auto& row = table_.rows[next_ - 1];
    size_t c = columns_[column];
    if (c >= row.size() || !row[c]) return {};
    return std::string_view(*row[c]).substr(0, kLongestValue);
  }

 private:
  // A reference, so the table must outlive the reader.
  const FakeDataAccess::Table& table_;
  std::vector<size_t> columns_;
  size_t next_ = 0;
  size_t failing_row_;
};

}  // namespace

FakeDataAccess::Table& FakeDataAccess::AddTable(const std::string& database, const std::string& table,
                                                std::vector<std::string> fields) {
  Table& t = databases[database].tables[table];
  t.fields = std::move(fields);
  return t;
}

Status FakeDataAccess::Open(const std::string& database, Database** db) {
  auto it = databases.find(database);
  if (it == databases.end()) return Status::Error("Data source name not found: " + database);
  // The prompt is recorded even when cancelled, and a cancelled login leaves the database
  // unconnected, so the next open asks again.
  if (it->second.needs_login && !connected.count(database)) {
    prompts.push_back(prompt_window());
    if (!login_answer) return Status::Error("The login was cancelled.");
  }
  connected.insert(database);
  *db = &it->second;
  return Status::Ok();
}

Status FakeDataAccess::Find(const std::string& database, const std::string& table, Table** t) {
  Database* db = nullptr;
  Status st = Open(database, &db);
  if (!st.ok()) return st;
  auto it = db->tables.find(table);
  // broken_tables is keyed by table name alone, so a name in it fails in every database.
  if (it == db->tables.end() || broken_tables.count(table)) return Status::Error("Cannot open table " + table);
  *t = &it->second;
  return Status::Ok();
}

Status FakeDataAccess::ListDatabases(std::vector<std::string>* names) {
  names->clear();
  for (const auto& [name, db] : databases) names->push_back(name);
  return Status::Ok();
}

Status FakeDataAccess::ListTables(const std::string& database, std::vector<std::string>* names) {
  Database* db = nullptr;
  Status st = Open(database, &db);
  if (!st.ok()) return st;
  names->clear();
  for (const auto& [name, t] : db->tables) names->push_back(name);
  return Status::Ok();
}

Status FakeDataAccess::ListFields(const std::string& database, const std::string& table,
                                  std::vector<std::string>* names) {
  Table* t = nullptr;
  Status st = Find(database, table, &t);
  if (st.ok()) *names = t->fields;
  return st;
}

Status FakeDataAccess::CountRows(const std::string& database, const std::string& table, int64_t* count) {
  Table* t = nullptr;
  Status st = Find(database, table, &t);
  if (!st.ok()) return st;
  auto r = reported_counts.find(table);
  *count = r != reported_counts.end() ? r->second : static_cast<int64_t>(t->rows.size());
  return Status::Ok();
}

Status FakeDataAccess::ReadRows(const std::string& database, const std::string& table,
                                const std::vector<std::string>& fields, std::unique_ptr<RowReader>* rows) {
  Table* t = nullptr;
  Status st = Find(database, table, &t);
  if (!st.ok()) return st;
  std::vector<size_t> columns;
  for (const std::string& f : fields) {
    size_t c = 0;
    while (c < t->fields.size() && t->fields[c] != f) ++c;
    if (c == t->fields.size()) return Status::Error("Field '" + f + "' not found in " + table);
    columns.push_back(c);
  }
  auto failing = failing_rows.find(table);
  *rows = std::make_unique<FakeRows>(*t, std::move(columns), failing != failing_rows.end() ? failing->second : 0);
  return Status::Ok();
}

}  // namespace talvo::dbclimp
