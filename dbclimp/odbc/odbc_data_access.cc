#include "dbclimp/odbc/odbc_data_access.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>
#include <utility>

#include "common/text.h"

namespace talvo::dbclimp {

namespace {

// How long one attempt waits for a lock inside the driver before the wait goes on in our hands
// (where it is told to the busy observer and bounded).
constexpr int kLockStepMs = 250;

std::string Lower(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// A connection string's parts ("KEY=value", a value in braces kept whole) and their keys.
std::vector<std::string> Parts(const std::string& connect) {
  std::vector<std::string> parts;
  std::string part;
  bool braces = false;
  for (char ch : connect) {
    if (ch == '{') braces = true;
    if (ch == '}') braces = false;
    if (ch == ';' && !braces) {
      parts.push_back(part);
      part.clear();
    } else {
      part.push_back(ch);
    }
  }
  parts.push_back(part);
  parts.erase(std::remove(parts.begin(), parts.end(), std::string()), parts.end());
  return parts;
}

std::string KeyOf(const std::string& part) {
  std::string key = part.substr(0, part.find('='));
  key.erase(0, key.find_first_not_of(" \t"));
  key.erase(key.find_last_not_of(" \t") + 1);
  return Lower(key);
}

// The diagnostic records of a handle: "[state] message" per record, and whether they say that
// the database is locked by someone else.
struct Diag {
  std::string text;
  bool locked = false;
};

Diag Diagnose(SQLSMALLINT type, SQLHANDLE handle, bool sqlite) {
  Diag d;
  if (handle == SQL_NULL_HANDLE) return d;
  for (SQLSMALLINT i = 1; i <= 10; ++i) {
    SQLCHAR state[6] = {};
    SQLCHAR message[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &length);
    if (!SQL_SUCCEEDED(rc)) break;
    std::string s(reinterpret_cast<char*>(state));
    if (!d.text.empty()) d.text += "\n";
    d.text += "[" + s + "] " + reinterpret_cast<char*>(message);
    // PostgreSQL: lock_not_available (after lock_timeout); SQLite: SQLITE_BUSY, SQLITE_LOCKED.
    if (s == "55P03" || (sqlite && (native == 5 || native == 6))) d.locked = true;
  }
  return d;
}

Status Failure(const std::string& what, const Diag& d, bool* locked = nullptr) {
  if (locked) *locked = d.locked;
  return Status::Error(d.text.empty() ? what : what + "\n" + d.text);
}

// A connection string's value, in braces where it would otherwise end the value early.
std::string ConnectionText(const std::string& value) {
  if (value.find_first_of(";{}") == std::string::npos && value == value.substr(0, value.find_last_not_of(' ') + 1) &&
      (value.empty() || value[0] != ' '))
    return value;
  std::string out = "{";
  for (char ch : value) {
    out.push_back(ch);
    if (ch == '}') out.push_back('}');
  }
  return out + "}";
}

// The settings of data source `name` as a connection string that names its driver, or "" when
// they cannot be read. The driver managers connect by a data source name of at most
// SQL_MAX_DSN_LENGTH characters; a longer one is reached through its settings.
std::string SourceSettings(const std::string& name, const std::string& driver) {
  std::vector<char> keys(8192);
  int n = SQLGetPrivateProfileString(name.c_str(), nullptr, "", keys.data(), static_cast<int>(keys.size()), "ODBC.INI");
  if (n <= 0 || driver.empty()) return "";
  std::string connect = "Driver=" + ConnectionText(driver);
  for (const char* key = keys.data(); *key != '\0' && key < keys.data() + n; key += std::strlen(key) + 1) {
    std::string k = Lower(key);
    if (k == "driver" || k == "dsn") continue;
    std::vector<char> value(4096);
    SQLGetPrivateProfileString(name.c_str(), key, "", value.data(), static_cast<int>(value.size()), "ODBC.INI");
    connect += ";" + std::string(key) + "=" + ConnectionText(value.data());
  }
  return connect;
}

SQLCHAR* Chars(const std::string& s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str())); }

// A statement handle that frees itself.
class Statement {
 public:
  explicit Statement(bool sqlite) : sqlite_(sqlite) {}
  ~Statement() {
    if (h_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, h_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Status Alloc(SQLHDBC dbc) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h_)))
      return Failure("Cannot prepare a statement.", Diagnose(SQL_HANDLE_DBC, dbc, sqlite_));
    return Status::Ok();
  }
  SQLHSTMT get() const { return h_; }
  /// `what` with the statement's diagnostics; `*locked` tells whether a lock was the cause.
  Status Error(const std::string& what, bool* locked = nullptr) const {
    return Failure(what, Diagnose(SQL_HANDLE_STMT, h_, sqlite_), locked);
  }
  Status Run(const std::string& sql, const std::string& what, bool* locked) {
    if (SQL_SUCCEEDED(SQLExecDirect(h_, Chars(sql), SQL_NTS))) return Status::Ok();
    return Error(what, locked);
  }

  /// Column `column` of the current row as text, at most 4096 characters of it; NULL as the
  /// empty text. For names and counts: the rows of tables come through OdbcRows.
  Status GetText(SQLUSMALLINT column, std::string* out) {
    out->clear();
    char buf[1025];
    while (out->size() < 4096) {
      SQLLEN indicator = 0;
      SQLRETURN rc = SQLGetData(h_, column, SQL_C_CHAR, buf, sizeof buf, &indicator);
      if (rc == SQL_NO_DATA) return Status::Ok();
      if (!SQL_SUCCEEDED(rc)) return Error("Cannot read a field value.");
      if (indicator == SQL_NULL_DATA) return Status::Ok();
      bool full = rc == SQL_SUCCESS_WITH_INFO &&
                  (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof buf));
      out->append(buf, full ? sizeof buf - 1 : strnlen(buf, sizeof buf - 1));
      if (!full) return Status::Ok();
    }
    return Status::Ok();
  }

 private:
  SQLHSTMT h_ = SQL_NULL_HSTMT;
  bool sqlite_;
};

// The rows of a query, a rowset at a time, each value into a bound buffer of kLongestValue
// characters and its end.
class OdbcRows : public RowReader {
 public:
  OdbcRows(std::unique_ptr<Statement> stmt, size_t columns) : stmt_(std::move(stmt)), columns_(columns) {}

  /// Sets up the rowset and binds the columns; then runs `sql` and fetches the first rowset.
  Status Open(const std::string& sql, const std::string& what, bool* locked) {
    SQLHSTMT h = stmt_->get();
    // About 256 KB of buffers, whatever the number of columns.
    rowset_ = std::clamp<SQLULEN>((256 * 1024) / (columns_ * kWidth), 16, 256);
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(h, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0)) ||
        !SQL_SUCCEEDED(SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rowset_), 0))) {
      rowset_ = 1;
    } else {
      SQLULEN actual = 0;
      if (SQL_SUCCEEDED(SQLGetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, &actual, 0, nullptr)) && actual >= 1 &&
          actual <= rowset_)
        rowset_ = actual;
    }
    counted_ = SQL_SUCCEEDED(SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched_, 0));
    if (!counted_ && rowset_ > 1) {
      // Without the count of rows fetched a rowset cannot be read: one row at a time then.
      rowset_ = 1;
      SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rowset_), 0);
    }
    status_.assign(rowset_, SQL_ROW_SUCCESS);
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(h, SQL_ATTR_ROW_STATUS_PTR, status_.data(), 0))) status_known_ = false;
    buffers_.assign(columns_ * rowset_ * kWidth, '\0');
    lengths_.assign(columns_ * rowset_, SQL_NULL_DATA);
    for (size_t c = 0; c < columns_; ++c) {
      if (!SQL_SUCCEEDED(SQLBindCol(h, static_cast<SQLUSMALLINT>(c + 1), SQL_C_CHAR, &buffers_[c * rowset_ * kWidth],
                                    static_cast<SQLLEN>(kWidth), &lengths_[c * rowset_])))
        return stmt_->Error(what);
    }
    Status st = stmt_->Run(sql, what, locked);
    if (st.ok()) st = FetchRowset(locked);
    return st;
  }

  bool Next(Status* status) override {
    for (;;) {
      while (next_ >= fetched_) {
        if (done_) return false;
        Status st = FetchRowset(nullptr);
        if (!st.ok()) {
          *status = st;
          return false;
        }
      }
      row_ = next_++;
      const SQLUSMALLINT s = status_known_ ? status_[row_] : SQL_ROW_SUCCESS;
      if (s == SQL_ROW_NOROW) continue;
      if (s == SQL_ROW_ERROR) {
        done_ = true;
        fetched_ = next_ = 0;
        *status = stmt_->Error("Cannot read the next row.");
        return false;
      }
      return true;
    }
  }

  std::string_view Value(size_t column) const override {
    if (column >= columns_ || row_ >= fetched_) return {};
    const size_t at = column * rowset_ + row_;
    const SQLLEN n = lengths_[at];
    const char* text = &buffers_[at * kWidth];
    size_t size;
    if (n == SQL_NULL_DATA) {
      size = 0;
    } else if (n == SQL_NO_TOTAL) {
      size = strnlen(text, kLongestValue);
    } else {
      // A longer value filled the buffer; what was read of it is enough to refuse it.
      size = n < 0 ? 0 : std::min(static_cast<size_t>(n), kLongestValue);
    }
    return std::string_view(text, size);
  }

 private:
  static constexpr size_t kWidth = kLongestValue + 1;  // and the driver's terminating zero

  Status FetchRowset(bool* locked) {
    fetched_ = next_ = 0;
    std::fill(status_.begin(), status_.end(), static_cast<SQLUSMALLINT>(SQL_ROW_SUCCESS));
    SQLRETURN rc = SQLFetch(stmt_->get());
    if (rc == SQL_NO_DATA) {
      done_ = true;
      return Status::Ok();
    }
    if (!SQL_SUCCEEDED(rc)) {
      done_ = true;
      return stmt_->Error("Cannot read the next row.", locked);
    }
    if (!counted_) fetched_ = 1;
    if (fetched_ > rowset_) fetched_ = rowset_;
    if (fetched_ == 0) done_ = true;
    return Status::Ok();
  }

  std::unique_ptr<Statement> stmt_;
  size_t columns_;
  SQLULEN rowset_ = 1;
  SQLULEN fetched_ = 0;  // rows in the current rowset
  SQLULEN next_ = 0;     // the row Next hands out next
  SQLULEN row_ = 0;      // the current row
  bool counted_ = true, status_known_ = true, done_ = false;
  std::vector<char> buffers_;       // column by column, row by row, kWidth bytes each
  std::vector<SQLLEN> lengths_;     // likewise, one per value
  std::vector<SQLUSMALLINT> status_;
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
  bool sqlite = false;  // the database is SQLite: its native error codes are SQLite's
  std::string quote;    // the identifier quote character
  std::map<std::string, TableName> tables;  // as listed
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

std::string OdbcDataAccess::ConnectionValue(const std::string& connect, const std::string& key) {
  const std::string wanted = Lower(key);
  for (const std::string& part : Parts(connect)) {
    size_t eq = part.find('=');
    if (eq == std::string::npos || KeyOf(part) != wanted) continue;
    std::string value = part.substr(eq + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    value.erase(value.find_last_not_of(" \t") + 1);
    if (value.size() >= 2 && value.front() == '{' && value.back() == '}') value = value.substr(1, value.size() - 2);
    return value;
  }
  return "";
}

Status OdbcDataAccess::ListDatabases(std::vector<std::string>* names) {
  names->clear();
  if (!env_status_.ok()) return env_status_;
  SQLHENV env = static_cast<SQLHENV>(env_);
  // Names of any length the driver manager keeps: when one does not fit, the listing starts
  // again with room for it.
  std::vector<SQLCHAR> name(256), description(256);
  std::map<std::string, std::string> drivers;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLSMALLINT name_length = 0, description_length = 0;
    std::fill(name.begin(), name.end(), 0);
    std::fill(description.begin(), description.end(), 0);
    SQLRETURN rc = SQLDataSources(env, direction, name.data(), static_cast<SQLSMALLINT>(name.size()), &name_length,
                                  description.data(), static_cast<SQLSMALLINT>(description.size()),
                                  &description_length);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) return Failure("Cannot list the data sources.", Diagnose(SQL_HANDLE_ENV, env, false));
    if (name_length >= static_cast<SQLSMALLINT>(name.size()) ||
        description_length >= static_cast<SQLSMALLINT>(description.size())) {
      if (name.size() >= 32000) return Status::Error("Cannot list the data sources: a name is too long.");
      name.resize(std::max<size_t>(name.size(), static_cast<size_t>(name_length) + 1) * 2);
      description.resize(std::max<size_t>(description.size(), static_cast<size_t>(description_length) + 1) * 2);
      drivers.clear();
      direction = SQL_FETCH_FIRST;
      continue;
    }
    direction = SQL_FETCH_NEXT;
    drivers.emplace(reinterpret_cast<char*>(name.data()), reinterpret_cast<char*>(description.data()));
  }
  for (const auto& d : drivers) names->push_back(d.first);
  std::sort(names->begin(), names->end(),
            [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
  source_drivers_ = std::move(drivers);
  return Status::Ok();
}

std::string OdbcDataAccess::DriverOf(const std::string& connect) const {
  std::string driver = ConnectionValue(connect, "driver");
  if (driver.empty()) {
    auto it = source_drivers_.find(ConnectionValue(connect, "dsn"));
    if (it != source_drivers_.end()) driver = it->second;
  }
  return Lower(driver);
}

Status OdbcDataAccess::WhileLocked(const std::string& database, const std::function<Status(bool* locked)>& attempt) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  BusyObserver* observer = busy_observer();
  bool told = false;
  for (;;) {
    bool locked = false;
    Status st = attempt(&locked);
    const int waited =
        static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count());
    if (!locked || waited >= busy_limit()) {
      if (told) observer->BusyOver();
      if (!locked) return st;
      return Status::Error("The database \"" + database + "\" is locked by another program; the import waited " +
                           std::to_string(waited) + " seconds for it.\n" + st.message());
    }
    if (observer) {
      observer->Busy(waited, busy_limit());
      told = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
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
  if (database.find('=') == std::string::npos && database.size() > SQL_MAX_DSN_LENGTH) {
    auto driver = source_drivers_.find(database);
    std::string settings = SourceSettings(database, driver != source_drivers_.end() ? driver->second : "");
    if (settings.empty())
      return Status::Error("Cannot open the database \"" + database + "\": ODBC reaches a data source by a name of at most " +
                           std::to_string(SQL_MAX_DSN_LENGTH) + " characters, and the settings of this one cannot be read.");
    connect = settings;
  }
  const std::string driver = DriverOf(connect);
  const bool sqlite = driver.find("sqlite") != std::string::npos;
  // Settings the import needs, whatever the string or the data source says. They go in front:
  // a driver cuts a long connection string, and what it cuts off is lost without a word.
  std::string ours;
  std::set<std::string> replaced;
  if (driver.find("postgres") != std::string::npos || driver.find("psqlodbc") != std::string::npos) {
    // The PostgreSQL driver receives a whole result before the first row unless it reads
    // through a cursor, a batch at a time (its data sources do not by default).
    ours = "UseDeclareFetch=1;";
    replaced = {"usedeclarefetch"};
  }
  if (sqlite) {
    // The SQLite driver makes a new empty database of a file that does not exist, and waits
    // for a lock as long as its own timeout says (100 s by default) without a word: no file is
    // made, and the wait for a lock goes in short steps. Without its step API it loads a whole
    // table into memory before the first row (a data source's default): rows come one by one.
    ours = "NoCreat=1;StepAPI=1;Timeout=" + std::to_string(kLockStepMs) + ";";
    replaced = {"nocreat", "stepapi", "timeout"};
  }
  if (!ours.empty()) {
    std::string changed = ours;
    for (const std::string& part : Parts(connect))
      if (replaced.count(KeyOf(part)) == 0) changed += part + ";";
    connect = changed;
  }
  auto c = std::make_unique<Connection>();
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, static_cast<SQLHENV>(env_), &c->dbc)))
    return Failure("Cannot prepare a connection.", Diagnose(SQL_HANDLE_ENV, static_cast<SQLHENV>(env_), false));
  SQLCHAR completed[1024] = {};
  SQLSMALLINT completed_length = 0;
  // With a window the driver may ask for what the connection still needs (a login).
  SQLHWND window = reinterpret_cast<SQLHWND>(prompt_window());
  SQLUSMALLINT completion = prompt_window() != 0 ? SQL_DRIVER_COMPLETE : SQL_DRIVER_NOPROMPT;
  SQLRETURN rc = SQLDriverConnect(c->dbc, window, Chars(connect), SQL_NTS, completed, sizeof completed,
                                  &completed_length, completion);
  if (rc == SQL_NO_DATA) return Status::Error("The login to \"" + database + "\" was cancelled.");
  if (!SQL_SUCCEEDED(rc)) {
    const std::string what = sqlite ? "Cannot open the database \"" + database +
                                          "\": its file does not exist or cannot be opened (no new file is made)."
                                    : "Cannot open the database \"" + database + "\".";
    return Failure(what, Diagnose(SQL_HANDLE_DBC, c->dbc, false));
  }
  c->connected = true;

  char text[64] = {};
  SQLSMALLINT length = 0;
  if (SQL_SUCCEEDED(SQLGetInfo(c->dbc, SQL_IDENTIFIER_QUOTE_CHAR, text, sizeof text, &length))) c->quote = text;
  if (c->quote.empty() || c->quote == " ")
    return Status::Error("The database \"" + database + "\" cannot quote names, so its tables cannot be read safely.");
  std::memset(text, 0, sizeof text);
  std::string dbms;
  if (SQL_SUCCEEDED(SQLGetInfo(c->dbc, SQL_DBMS_NAME, text, sizeof text, &length))) dbms = Lower(text);
  c->sqlite = dbms.find("sqlite") != std::string::npos;
  if (dbms.find("postgresql") != std::string::npos) {
    // A table locked by another session makes a query fail after this long, instead of
    // waiting for as long as the lock lasts; the wait then goes on here, bounded.
    Statement stmt(false);
    bool ignored = false;
    if (stmt.Alloc(c->dbc).ok()) stmt.Run("SET lock_timeout = " + std::to_string(kLockStepMs), "", &ignored);
  }
  *out = c.get();
  connections_[database] = std::move(c);
  return Status::Ok();
}

std::string OdbcDataAccess::TableRef(Connection* c, const std::string& table) const {
  auto it = c->tables.find(table);
  if (it == c->tables.end()) return QuoteName(table, c->quote);
  std::string ref;
  if (!it->second.schema.empty()) ref = QuoteName(it->second.schema, c->quote) + ".";
  return ref + QuoteName(it->second.name, c->quote);
}

Status OdbcDataAccess::ListTables(const std::string& database, std::vector<std::string>* names) {
  Connection* c = nullptr;
  Status st = Connect(database, &c);
  if (!st.ok()) return st;
  if (c->sqlite) {
    // The SQLite driver lists no tables, silently, from a file that is not a database or is
    // damaged, or while another program holds a lock on it: one look at the schema first.
    st = WhileLocked(database, [&](bool* locked) {
      Statement probe(true);
      Status s = probe.Alloc(c->dbc);
      if (s.ok()) s = probe.Run("SELECT COUNT(*) FROM sqlite_master", "Cannot read the database \"" + database + "\".", locked);
      if (s.ok() && !SQL_SUCCEEDED(SQLFetch(probe.get())))
        s = probe.Error("Cannot read the database \"" + database + "\".", locked);
      return s;
    });
    if (!st.ok()) return st;
  }
  Statement stmt(c->sqlite);
  if (!(st = stmt.Alloc(c->dbc)).ok()) return st;
  // Every table type the driver has, system tables included.
  if (!SQL_SUCCEEDED(SQLTables(stmt.get(), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0)))
    return stmt.Error("Cannot list the tables of \"" + database + "\".");
  std::vector<TableName> found;
  std::map<std::string, int> count;
  TableName t;
  for (;;) {
    SQLRETURN rc = SQLFetch(stmt.get());
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) return stmt.Error("Cannot list the tables of \"" + database + "\".");
    if (!(st = stmt.GetText(2, &t.schema)).ok() || !(st = stmt.GetText(3, &t.name)).ok()) return st;
    found.push_back(t);
    ++count[t.name];
  }
  // A name is listed as it is where it is the only table of that name, else with its schema
  // in front, once per schema; both in double quotes where either holds a dot, so that the
  // table b.c of schema a and a table named a.b.c are two entries.
  names->clear();
  c->tables.clear();
  auto qualified = [](const TableName& f) {
    if (f.schema.find('.') == std::string::npos && f.name.find('.') == std::string::npos)
      return f.schema + "." + f.name;
    return QuoteName(f.schema, "\"") + "." + QuoteName(f.name, "\"");
  };
  for (const TableName& f : found) {
    std::string shown = count[f.name] > 1 && !f.schema.empty() ? qualified(f) : f.name;
    if (c->tables.emplace(shown, f).second) names->push_back(shown);
  }
  return Status::Ok();
}

Status OdbcDataAccess::ListFields(const std::string& database, const std::string& table,
                                  std::vector<std::string>* names) {
  Connection* c = nullptr;
  Status st = Connect(database, &c);
  if (!st.ok()) return st;
  // The fields of the query over exactly this table, as the database describes its columns:
  // no catalog search pattern to go wrong on "_" or "\" in a name.
  const std::string sql = "SELECT * FROM " + TableRef(c, table) + " WHERE 1 = 0";
  std::unique_ptr<Statement> stmt;
  st = WhileLocked(database, [&](bool* locked) {
    stmt = std::make_unique<Statement>(c->sqlite);
    Status s = stmt->Alloc(c->dbc);
    return s.ok() ? stmt->Run(sql, "Cannot open the table \"" + table + "\".", locked) : s;
  });
  if (!st.ok()) return st;
  SQLSMALLINT columns = 0;
  if (!SQL_SUCCEEDED(SQLNumResultCols(stmt->get(), &columns)))
    return stmt->Error("Cannot open the table \"" + table + "\".");
  if (columns <= 0) return Status::Error("The table \"" + table + "\" has no fields.");
  names->clear();
  std::vector<SQLCHAR> name(256);
  for (SQLSMALLINT i = 1; i <= columns; ++i) {
    for (;;) {
      SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      std::fill(name.begin(), name.end(), 0);
      if (!SQL_SUCCEEDED(SQLDescribeCol(stmt->get(), static_cast<SQLUSMALLINT>(i), name.data(),
                                        static_cast<SQLSMALLINT>(name.size()), &length, &type, &size, &digits,
                                        &nullable)))
        return stmt->Error("Cannot open the table \"" + table + "\".");
      if (length < static_cast<SQLSMALLINT>(name.size()) || name.size() >= 32000) break;
      name.resize(static_cast<size_t>(length) * 2 + 2);
    }
    names->emplace_back(reinterpret_cast<char*>(name.data()));
  }
  return Status::Ok();
}

Status OdbcDataAccess::CountRows(const std::string& database, const std::string& table, int64_t* count) {
  Connection* c = nullptr;
  Status st = Connect(database, &c);
  if (!st.ok()) return st;
  const std::string sql = "SELECT COUNT(*) FROM " + TableRef(c, table);
  std::string text;
  st = WhileLocked(database, [&](bool* locked) {
    Statement stmt(c->sqlite);
    Status s = stmt.Alloc(c->dbc);
    if (s.ok()) s = stmt.Run(sql, "Cannot open the table \"" + table + "\".", locked);
    if (s.ok() && !SQL_SUCCEEDED(SQLFetch(stmt.get())))
      s = stmt.Error("Cannot count the rows of \"" + table + "\".", locked);
    if (s.ok()) s = stmt.GetText(1, &text);
    return s;
  });
  if (!st.ok()) return st;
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
  std::string sql = "SELECT ";
  for (size_t i = 0; i < fields.size(); ++i) sql += (i ? ", " : "") + QuoteName(fields[i], c->quote);
  // Without fields the rows are still counted out one by one.
  if (fields.empty()) sql += "1";
  sql += " FROM " + TableRef(c, table);
  std::unique_ptr<OdbcRows> reader;
  st = WhileLocked(database, [&](bool* locked) {
    auto stmt = std::make_unique<Statement>(c->sqlite);
    Status s = stmt->Alloc(c->dbc);
    if (!s.ok()) return s;
    reader = std::make_unique<OdbcRows>(std::move(stmt), std::max<size_t>(fields.size(), 1));
    return reader->Open(sql, "Cannot open the table \"" + table + "\".", locked);
  });
  if (!st.ok()) return st;
  *rows = std::move(reader);
  return Status::Ok();
}

}  // namespace talvo::dbclimp
