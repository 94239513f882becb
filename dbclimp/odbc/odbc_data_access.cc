#include "dbclimp/odbc/odbc_data_access.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "common/text.h"

namespace talvo::dbclimp {

namespace {

// The diagnostic records of a handle as one text: "[state] message" per record.
std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  std::string text;
  if (handle == SQL_NULL_HANDLE) return text;
  for (SQLSMALLINT i = 1; i <= 10; ++i) {
    SQLCHAR state[6] = {};
    SQLCHAR message[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &length);
    if (!SQL_SUCCEEDED(rc)) break;
    if (!text.empty()) text += "\n";
    text += "[" + std::string(reinterpret_cast<char*>(state)) + "] " + reinterpret_cast<char*>(message);
  }
  return text;
}

Status Failure(const std::string& what, SQLSMALLINT type, SQLHANDLE handle) {
  std::string diag = Diagnostics(type, handle);
  return Status::Error(diag.empty() ? what : what + "\n" + diag);
}

SQLCHAR* Chars(const std::string& s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str())); }

// A statement handle that frees itself.
class Statement {
 public:
  Statement() = default;
  ~Statement() {
    if (h_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, h_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Status Alloc(SQLHDBC dbc) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h_)))
      return Failure("Cannot prepare a statement.", SQL_HANDLE_DBC, dbc);
    return Status::Ok();
  }
  SQLHSTMT get() const { return h_; }
  Status Error(const std::string& what) const { return Failure(what, SQL_HANDLE_STMT, h_); }

  /// Column `column` of the current row as text; NULL as the empty text. Long values are
  /// read piece by piece.
  Status GetText(SQLUSMALLINT column, std::string* out) {
    out->clear();
    // A small buffer: some drivers fill all of it for every value, and most values are short.
    char buf[256];
    for (;;) {
      SQLLEN indicator = 0;
      SQLRETURN rc = SQLGetData(h_, column, SQL_C_CHAR, buf, sizeof buf, &indicator);
      if (rc == SQL_NO_DATA) return Status::Ok();
      if (!SQL_SUCCEEDED(rc)) return Error("Cannot read a field value.");
      if (indicator == SQL_NULL_DATA) return Status::Ok();
      size_t piece;
      if (rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof buf))) {
        piece = sizeof buf - 1;  // the buffer is full up to its terminating zero
      } else {
        piece = indicator < 0 ? 0 : std::min(static_cast<size_t>(indicator), sizeof buf - 1);
      }
      out->append(buf, piece);
      if (rc == SQL_SUCCESS) return Status::Ok();
    }
  }

 private:
  SQLHSTMT h_ = SQL_NULL_HSTMT;
};

class OdbcRows : public RowReader {
 public:
  OdbcRows(std::unique_ptr<Statement> stmt, size_t columns, bool values)
      : stmt_(std::move(stmt)), values_(values ? columns : 0) {}
  bool Next(Status* status) override {
    if (done_) return false;
    SQLRETURN rc = SQLFetch(stmt_->get());
    if (rc == SQL_NO_DATA) {
      done_ = true;
      return false;
    }
    if (!SQL_SUCCEEDED(rc)) {
      done_ = true;
      *status = stmt_->Error("Cannot read the next row.");
      return false;
    }
    for (size_t c = 0; c < values_.size(); ++c) {
      Status st = stmt_->GetText(static_cast<SQLUSMALLINT>(c + 1), &values_[c]);
      if (!st.ok()) {
        done_ = true;
        *status = st;
        return false;
      }
    }
    return true;
  }
  const std::vector<std::string>& Values() const override { return values_; }

 private:
  std::unique_ptr<Statement> stmt_;
  std::vector<std::string> values_;
  bool done_ = false;
};

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The leak checker of the sanitized native build: the ODBC drivers keep a few allocations of
// their connections until the process ends; they are theirs, not ours. The drivers are built
// without frame pointers, so only the full unwinder sees which library made them.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0:malloc_context_size=8"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libsqlite3odbc.so\nleak:psqlodbca.so\nleak:psqlodbcw.so\nleak:libodbc.so\n";
}
#endif

struct OdbcDataAccess::Connection {
  SQLHDBC dbc = SQL_NULL_HDBC;
  bool connected = false;
  std::string quote;   // the identifier quote character
  std::string escape;  // the escape of search patterns
  std::map<std::string, std::string> schemas;  // table name -> its schema, as listed
  ~Connection() {
    if (connected) SQLDisconnect(dbc);
    if (dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  }
};

OdbcDataAccess::OdbcDataAccess() {
  SQLHENV env = SQL_NULL_HENV;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    env_status_ = Status::Error("The ODBC driver manager cannot be used.");
    return;
  }
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  env_ = env;
}

OdbcDataAccess::~OdbcDataAccess() {
  connections_.clear();
  if (env_ != nullptr) SQLFreeHandle(SQL_HANDLE_ENV, static_cast<SQLHENV>(env_));
}

std::string OdbcDataAccess::QuoteName(const std::string& name, const std::string& quote) {
  std::string out = quote;
  for (size_t i = 0; i < name.size();) {
    if (!quote.empty() && name.compare(i, quote.size(), quote) == 0) {
      out += quote + quote;
      i += quote.size();
    } else {
      out.push_back(name[i++]);
    }
  }
  return out + quote;
}

Status OdbcDataAccess::ConnectionString(const std::string& database, std::string* out) {
  if (database.find('=') != std::string::npos) {
    *out = database;
    return Status::Ok();
  }
  // A data source name never holds these; one that does would add keywords of its own.
  if (database.empty() || database.find_first_of(";{}[](),?*!@\\") != std::string::npos)
    return Status::Error("\"" + database + "\" is not a valid data source name.");
  *out = "DSN=" + database;
  return Status::Ok();
}

Status OdbcDataAccess::ListDatabases(std::vector<std::string>* names) {
  names->clear();
  if (!env_status_.ok()) return env_status_;
  SQLHENV env = static_cast<SQLHENV>(env_);
  std::set<std::string> seen;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1] = {};
    SQLCHAR description[512] = {};
    SQLSMALLINT name_length = 0, description_length = 0;
    SQLRETURN rc = SQLDataSources(env, direction, name, sizeof name, &name_length, description, sizeof description,
                                  &description_length);
    direction = SQL_FETCH_NEXT;
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) return Failure("Cannot list the data sources.", SQL_HANDLE_ENV, env);
    std::string n(reinterpret_cast<char*>(name));
    if (seen.insert(n).second) names->push_back(n);
  }
  std::sort(names->begin(), names->end(),
            [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
  return Status::Ok();
}

Status OdbcDataAccess::Connect(const std::string& database, Connection** out) {
  auto it = connections_.find(database);
  if (it != connections_.end()) {
    *out = it->second.get();
    return Status::Ok();
  }
  if (!env_status_.ok()) return env_status_;
  std::string connect;
  Status st = ConnectionString(database, &connect);
  if (!st.ok()) return st;
  auto c = std::make_unique<Connection>();
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, static_cast<SQLHENV>(env_), &c->dbc)))
    return Failure("Cannot prepare a connection.", SQL_HANDLE_ENV, static_cast<SQLHENV>(env_));
  SQLCHAR completed[1024] = {};
  SQLSMALLINT completed_length = 0;
  // With a window the driver may ask for what the connection still needs (a login).
  SQLHWND window = reinterpret_cast<SQLHWND>(prompt_window());
  SQLUSMALLINT completion = prompt_window() != 0 ? SQL_DRIVER_COMPLETE : SQL_DRIVER_NOPROMPT;
  SQLRETURN rc = SQLDriverConnect(c->dbc, window, Chars(connect), SQL_NTS, completed, sizeof completed,
                                  &completed_length, completion);
  if (rc == SQL_NO_DATA) return Status::Error("The login to \"" + database + "\" was cancelled.");
  if (!SQL_SUCCEEDED(rc)) return Failure("Cannot open the database \"" + database + "\".", SQL_HANDLE_DBC, c->dbc);
  c->connected = true;

  char text[16] = {};
  SQLSMALLINT length = 0;
  if (SQL_SUCCEEDED(SQLGetInfo(c->dbc, SQL_IDENTIFIER_QUOTE_CHAR, text, sizeof text, &length))) c->quote = text;
  if (c->quote.empty() || c->quote == " ")
    return Status::Error("The database \"" + database + "\" cannot quote names, so its tables cannot be read safely.");
  std::memset(text, 0, sizeof text);
  if (SQL_SUCCEEDED(SQLGetInfo(c->dbc, SQL_SEARCH_PATTERN_ESCAPE, text, sizeof text, &length))) c->escape = text;
  *out = c.get();
  connections_[database] = std::move(c);
  return Status::Ok();
}

Status OdbcDataAccess::ListTables(const std::string& database, std::vector<std::string>* names) {
  Connection* c = nullptr;
  Status st = Connect(database, &c);
  if (!st.ok()) return st;
  Statement stmt;
  st = stmt.Alloc(c->dbc);
  if (!st.ok()) return st;
  // Every table type the driver has, system tables included.
  if (!SQL_SUCCEEDED(SQLTables(stmt.get(), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0)))
    return stmt.Error("Cannot list the tables of \"" + database + "\".");
  names->clear();
  c->schemas.clear();
  std::string schema, name;
  for (;;) {
    SQLRETURN rc = SQLFetch(stmt.get());
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) return stmt.Error("Cannot list the tables of \"" + database + "\".");
    if (!(st = stmt.GetText(2, &schema)).ok() || !(st = stmt.GetText(3, &name)).ok()) return st;
    // The same name in several schemas is listed once, for the schema listed first.
    if (c->schemas.emplace(name, schema).second) names->push_back(name);
  }
  return Status::Ok();
}

Status OdbcDataAccess::TableRef(Connection* c, const std::string& table, std::string* sql) {
  auto it = c->schemas.find(table);
  sql->clear();
  if (it != c->schemas.end() && !it->second.empty()) *sql = QuoteName(it->second, c->quote) + ".";
  *sql += QuoteName(table, c->quote);
  return Status::Ok();
}

Status OdbcDataAccess::ListFields(const std::string& database, const std::string& table,
                                  std::vector<std::string>* names) {
  Connection* c = nullptr;
  Status st = Connect(database, &c);
  if (!st.ok()) return st;
  Statement stmt;
  if (!(st = stmt.Alloc(c->dbc)).ok()) return st;
  // The catalog function takes search patterns: "_" and "%" in a name are escaped, and only
  // the rows of exactly this table count.
  auto pattern = [&](const std::string& s) {
    if (c->escape.empty()) return s;
    std::string p;
    for (char ch : s) {
      if (ch == '_' || ch == '%' || c->escape.find(ch) != std::string::npos) p += c->escape;
      p.push_back(ch);
    }
    return p;
  };
  std::string schema;
  auto it = c->schemas.find(table);
  if (it != c->schemas.end()) schema = it->second;
  std::string table_pattern = pattern(table), schema_pattern = pattern(schema);
  SQLRETURN rc = SQLColumns(stmt.get(), nullptr, 0, schema.empty() ? nullptr : Chars(schema_pattern),
                            schema.empty() ? 0 : SQL_NTS, Chars(table_pattern), SQL_NTS, nullptr, 0);
  if (!SQL_SUCCEEDED(rc)) return stmt.Error("Cannot open the table \"" + table + "\".");
  std::vector<std::pair<long, std::string>> columns;
  std::string table_name, column, position;
  for (;;) {
    rc = SQLFetch(stmt.get());
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) return stmt.Error("Cannot open the table \"" + table + "\".");
    if (!(st = stmt.GetText(3, &table_name)).ok() || !(st = stmt.GetText(4, &column)).ok() ||
        !(st = stmt.GetText(17, &position)).ok())
      return st;
    if (table_name != table) continue;
    columns.emplace_back(std::strtol(position.c_str(), nullptr, 10), column);
  }
  if (columns.empty()) return Status::Error("The table \"" + table + "\" does not exist or has no fields.");
  std::stable_sort(columns.begin(), columns.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  names->clear();
  for (auto& col : columns) names->push_back(std::move(col.second));
  return Status::Ok();
}

Status OdbcDataAccess::CountRows(const std::string& database, const std::string& table, int64_t* count) {
  Connection* c = nullptr;
  Status st = Connect(database, &c);
  if (!st.ok()) return st;
  std::string ref;
  TableRef(c, table, &ref);
  Statement stmt;
  if (!(st = stmt.Alloc(c->dbc)).ok()) return st;
  std::string sql = "SELECT COUNT(*) FROM " + ref;
  if (!SQL_SUCCEEDED(SQLExecDirect(stmt.get(), Chars(sql), SQL_NTS)))
    return stmt.Error("Cannot open the table \"" + table + "\".");
  if (!SQL_SUCCEEDED(SQLFetch(stmt.get()))) return stmt.Error("Cannot count the rows of \"" + table + "\".");
  std::string text;
  if (!(st = stmt.GetText(1, &text)).ok()) return st;
  char* end = nullptr;
  long long n = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || n < 0) return Status::Error("Cannot count the rows of \"" + table + "\".");
  *count = n;
  return Status::Ok();
}

Status OdbcDataAccess::ReadRows(const std::string& database, const std::string& table,
                                const std::vector<std::string>& fields, std::unique_ptr<RowReader>* rows) {
  Connection* c = nullptr;
  Status st = Connect(database, &c);
  if (!st.ok()) return st;
  // Only fields the table has: some databases would read an unknown quoted name as a text.
  std::vector<std::string> known;
  if (!(st = ListFields(database, table, &known)).ok()) return st;
  for (const std::string& f : fields)
    if (std::find(known.begin(), known.end(), f) == known.end())
      return Status::Error("The table \"" + table + "\" has no field \"" + f + "\".");
  std::string ref;
  TableRef(c, table, &ref);
  std::string sql = "SELECT ";
  for (size_t i = 0; i < fields.size(); ++i) sql += (i ? ", " : "") + QuoteName(fields[i], c->quote);
  // Without fields the rows are still counted out one by one.
  if (fields.empty()) sql += "1";
  sql += " FROM " + ref;
  auto stmt = std::make_unique<Statement>();
  if (!(st = stmt->Alloc(c->dbc)).ok()) return st;
  if (!SQL_SUCCEEDED(SQLExecDirect(stmt->get(), Chars(sql), SQL_NTS)))
    return stmt->Error("Cannot open the table \"" + table + "\".");
  *rows = std::make_unique<OdbcRows>(std::move(stmt), fields.size(), !fields.empty());
  return Status::Ok();
}

}  // namespace talvo::dbclimp
