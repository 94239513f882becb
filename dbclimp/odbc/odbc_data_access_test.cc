// The ODBC data access against a real SQLite database through the SQLite ODBC driver. The
// data sources come from an odbc.ini of the test's own (ODBCSYSINI, ODBCINI), never from the
// machine's.
#include "dbclimp/odbc/odbc_data_access.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "dbclimp/test_harness.h"

namespace talvo::dbclimp {
namespace {

using testing::HeapInUse;

TEST(OdbcNames, QuoteName) {
  EXPECT_EQ(OdbcDataAccess::QuoteName("plain", "\""), "\"plain\"");
  EXPECT_EQ(OdbcDataAccess::QuoteName("a \"b\" c", "\""), "\"a \"\"b\"\" c\"");
  EXPECT_EQ(OdbcDataAccess::QuoteName("x`y", "`"), "`x``y`");
  EXPECT_EQ(OdbcDataAccess::QuoteName("", "\""), "\"\"");
}

TEST(OdbcNames, ConnectionString) {
  std::string out;
  ASSERT_TRUE(OdbcDataAccess::ConnectionString("Orders", &out).ok());
  EXPECT_EQ(out, "DSN=Orders");
  ASSERT_TRUE(OdbcDataAccess::ConnectionString("Driver=SQLite3;Database=/tmp/x.db", &out).ok());
  EXPECT_EQ(out, "Driver=SQLite3;Database=/tmp/x.db");
  for (const char* bad : {"", "Orders;Trusted", "{x}", "a\\b"})
    EXPECT_FALSE(OdbcDataAccess::ConnectionString(bad, &out).ok()) << bad;
}

// Which driver a connection string names decides how the database is opened.
TEST(OdbcNames, ConnectionValue) {
  struct Case {
    const char* connect;
    const char* key;
    const char* value;
  } cases[] = {
      {"Driver=SQLite3;Database=/tmp/x.db", "driver", "SQLite3"},
      {"driver = {SQLite3 ODBC Driver} ; Database=x", "DRIVER", "SQLite3 ODBC Driver"},
      {"DSN=Orders;Database={a;b}", "database", "a;b"},
      {"DSN=Orders;Database={a;b}", "driver", ""},
      {"DSN=Orders", "dsn", "Orders"},
  };
  for (const Case& c : cases) EXPECT_EQ(OdbcDataAccess::ConnectionValue(c.connect, c.key), c.value) << c.connect;
}

std::vector<std::string> Row(const RowReader& rows, size_t columns) {
  std::vector<std::string> out;
  for (size_t c = 0; c < columns; ++c) out.emplace_back(rows.Value(c));
  return out;
}

class SqliteOdbc : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/dbclimp-odbc-test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    db_ = dir_ + "/test.db";
    std::ofstream(dir_ + "/odbcinst.ini") << "[SQLite3]\nDriver=libsqlite3odbc.so\n";
    std::ofstream(dir_ + "/odbc.ini") << "[zeta]\nDriver=SQLite3\nDatabase=" << db_ << "\n\n[Alpha]\nDriver=SQLite3\nDatabase="
                                      << db_ << "\n";
    std::ofstream(dir_ + "/user.ini") << "[Alpha]\nDriver=SQLite3\nDatabase=" << db_ << "\n";
    setenv("ODBCSYSINI", dir_.c_str(), 1);
    setenv("ODBCINI", (dir_ + "/user.ini").c_str(), 1);
    std::string long_value(10000, 'L');
    std::ofstream(dir_ + "/make.sql")
        << "CREATE TABLE \"Odd \"\"Name\"\"\" (\"a b\" TEXT, \"it's\" TEXT, \"x\"\"y\" TEXT, \"n\" INTEGER);\n"
        << "INSERT INTO \"Odd \"\"Name\"\"\" VALUES ('one', NULL, 'q\"uote', 1);\n"
        << "INSERT INTO \"Odd \"\"Name\"\"\" VALUES ('two', '" << long_value << "', '', 22);\n"
        << "CREATE TABLE \"a_b\" (\"first\" TEXT);\nCREATE TABLE \"axb\" (\"second\" TEXT);\n"
        << "CREATE TABLE many (v TEXT);\n"
        << "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)\n"
        << "INSERT INTO many SELECT printf('%0500d', i) FROM n;\n";
    ASSERT_EQ(std::system(("sqlite3 " + db_ + " < " + dir_ + "/make.sql").c_str()), 0);
  }
  static void TearDownTestSuite() {
    for (const char* f : {"/odbcinst.ini", "/odbc.ini", "/user.ini", "/make.sql", "/test.db"})
      std::remove((dir_ + f).c_str());
    rmdir(dir_.c_str());
  }
  static std::string dir_, db_;
};
std::string SqliteOdbc::dir_, SqliteOdbc::db_;

TEST_F(SqliteOdbc, DataSourcesSortedOnce) {
  OdbcDataAccess data;
  std::vector<std::string> names;
  ASSERT_TRUE(data.ListDatabases(&names).ok());
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "zeta"}));
}

TEST_F(SqliteOdbc, TablesFieldsRows) {
  OdbcDataAccess data;
  for (const std::string& database : {std::string("zeta"), "Driver=SQLite3;Database=" + db_}) {
    std::vector<std::string> tables;
    ASSERT_TRUE(data.ListTables(database, &tables).ok()) << database;
    EXPECT_EQ(tables, (std::vector<std::string>{"Odd \"Name\"", "a_b", "axb", "many"}));
    const std::string odd = "Odd \"Name\"";
    std::vector<std::string> fields;
    ASSERT_TRUE(data.ListFields(database, odd, &fields).ok());
    EXPECT_EQ(fields, (std::vector<std::string>{"a b", "it's", "x\"y", "n"}));
    // "_" in a name is no wildcard: a_b has its own field only.
    ASSERT_TRUE(data.ListFields(database, "a_b", &fields).ok());
    EXPECT_EQ(fields, std::vector<std::string>{"first"});
    int64_t count = -1;
    ASSERT_TRUE(data.CountRows(database, odd, &count).ok());
    EXPECT_EQ(count, 2);
    std::unique_ptr<RowReader> rows;
    ASSERT_TRUE(data.ReadRows(database, odd, {"n", "it's", "x\"y", "n"}, &rows).ok());
    Status st;
    ASSERT_TRUE(rows->Next(&st));
    EXPECT_EQ(Row(*rows, 4), (std::vector<std::string>{"1", "", "q\"uote", "1"}));
    ASSERT_TRUE(rows->Next(&st));
    // A long value is read only as far as it takes to refuse it.
    EXPECT_EQ(Row(*rows, 4), (std::vector<std::string>{"22", std::string(kLongestValue, 'L'), "", "22"}));
    EXPECT_FALSE(rows->Next(&st));
    EXPECT_TRUE(st.ok());
    // Rows without fields are still counted out.
    ASSERT_TRUE(data.ReadRows(database, "a_b", {}, &rows).ok());
    EXPECT_FALSE(rows->Next(&st));
    EXPECT_TRUE(st.ok());
  }
}

// The rows of a large table come a rowset at a time, also from a data source that does not
// ask the SQLite driver for its step API ("zeta"): without it the driver loaded the whole
// table (here 10 MB) before the first row.
TEST_F(SqliteOdbc, LargeTableIsNotLoadedWhole) {
  for (const std::string& database : {std::string("zeta"), "Driver=SQLite3;StepAPI=0;Database=" + db_}) {
    OdbcDataAccess data;
    std::vector<std::string> sources;  // the data sources are listed first, as in the dialogs
    ASSERT_TRUE(data.ListDatabases(&sources).ok());
    int64_t count = 0;
    ASSERT_TRUE(data.CountRows(database, "many", &count).ok());
    EXPECT_EQ(count, 20000);
    const size_t before = HeapInUse();
    std::unique_ptr<RowReader> rows;
    ASSERT_TRUE(data.ReadRows(database, "many", {"v"}, &rows).ok());
    Status st;
    ASSERT_TRUE(rows->Next(&st));
    const size_t after = HeapInUse();
    EXPECT_LT(after - std::min(after, before), size_t{4} << 20) << database;
    int64_t read = 1;
    while (rows->Next(&st)) ++read;
    EXPECT_TRUE(st.ok());
    EXPECT_EQ(read, 20000);
  }
}

TEST_F(SqliteOdbc, Failures) {
  OdbcDataAccess data;
  std::vector<std::string> names;
  Status st = data.ListTables("nosuchsource", &names);
  EXPECT_FALSE(st.ok());
  EXPECT_NE(st.message().find("nosuchsource"), std::string::npos) << st.message();
  EXPECT_FALSE(data.ListTables("zeta;Database=/etc/passwd", &names).ok());
  EXPECT_FALSE(data.ListFields("zeta", "missing", &names).ok());
  int64_t count = 0;
  EXPECT_FALSE(data.CountRows("zeta", "missing", &count).ok());
  std::unique_ptr<RowReader> rows;
  EXPECT_FALSE(data.ReadRows("zeta", "a_b", {"no field"}, &rows).ok());
}

}  // namespace
}  // namespace talvo::dbclimp
