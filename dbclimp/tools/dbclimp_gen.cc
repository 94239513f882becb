// dbclimp-gen: SQL scripts that build the databases of the import's sample and tests. The
// same script runs in SQLite (sqlite3 DB < script) and PostgreSQL (psql -f script); every name
// is quoted and every column is text.
//
//   dbclimp-gen sample                  the order-management sample (four tables)
//   dbclimp-gen synthetic N             N classes and N attributes ("classes", "attributes")
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/cli.h"

namespace {

using Value = std::optional<std::string>;
using Row = std::vector<Value>;

// Quotes an identifier by doubling each double quote, so a"b becomes "a""b". Names with spaces,
// dots or a leading digit, such as 2nd Address, then stay one name in both databases.
std::string Name(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// A missing value becomes the keyword NULL. Text is put in single quotes with each quote doubled,
// so O'Neil becomes 'O''Neil'.
std::string Literal(const Value& v) {
  if (!v) return "NULL";
  std::string out = "'";
  for (char c : *v) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// Writes one CREATE TABLE with every field typed TEXT, then one INSERT per row in the order given.
// The INSERT names no columns, so each row must hold one value per field, in field order.
void Table(const std::string& table, const std::vector<std::string>& fields, const std::vector<Row>& rows) {
  std::string sql = "CREATE TABLE " + Name(table) + " (";
  // The separator goes before every field but the first, so fields a, b give ("a" TEXT, "b" TEXT).
  for (size_t i = 0; i < fields.size(); ++i) sql += (i ? ", " : "") + Name(fields[i]) + " TEXT";
  sql += ");\n";
  std::fputs(sql.c_str(), stdout);
  for (const Row& r : rows) {
    sql = "INSERT INTO " + Name(table) + " VALUES (";
    for (size_t i = 0; i < r.size(); ++i) sql += (i ? ", " : "") + Literal(r[i]);
    sql += ");\n";
    std::fputs(sql.c_str(), stdout);
  }
}

// A short name for a missing cell in the rows below; Literal writes it as NULL.
const std::nullopt_t N = std::nullopt;

// A small order-management model. Several names are not identifiers yet (spaces, dots, a
// leading digit), one relation ends at no class and one joins a class to itself.
void Sample() {
  // BEGIN and COMMIT wrap all four tables in one transaction.
  std::fputs("BEGIN;\n", stdout);
  // "Attr Key", "Op Key" and "Class Code" hold the same code in each row; the other tables name a
  // class by that code. ADDR and PAY have no "Op Key" and no operation rows.
  Table("classes", {"Class Name", "Stereotype", "Description", "Properties", "Attr Key", "Op Key", "Class Code"},
        {
            {"Customer", "entity", "A person or company that orders goods.", "persistence=persistent", "CUST", "CUST", "CUST"},
            {"Sales Order", "entity", "An order placed by a customer.", "persistence=persistent", "ORD", "ORD", "ORD"},
            {"Order Line", "entity", "One product and its quantity on an order.", "persistence=persistent", "LINE", "LINE", "LINE"},
            {"Product", "entity", N, "persistence=persistent", "PROD", "PROD", "PROD"},
            {"2nd Address", "value object", "A further delivery address.", N, "ADDR", N, "ADDR"},
            {"Invoice", "entity", "The bill for one order.", "persistence=persistent", "INV", "INV", "INV"},
            {"Payment.Method", "enum", "How an invoice is paid.", N, "PAY", N, "PAY"},
            {"Shipment", "entity", "Goods on their way to a customer.", "persistence=persistent", "SHIP", "SHIP", "SHIP"},
        });
  // Each row names its class by the code in "Class Code". The two PAY rows have no data type.
  Table("attributes", {"Class Code", "Attribute Name", "Stereotype", "Data Type", "Initial Value", "Properties"},
        {
            {"CUST", "customer id", "key", "integer", N, "primarykey, columntype=INTEGER"},
            {"CUST", "name", N, "string", N, "length=80"},
            {"CUST", "credit limit", N, "decimal", "1000.00", N},
            {"ORD", "order number", "key", "integer", N, "primarykey"},
            {"ORD", "order date", N, "date", N, N},
            {"ORD", "status", N, "string", "open", N},
            {"LINE", "line number", "key", "integer", N, "primarykey"},
            {"LINE", "quantity", N, "integer", "1", N},
            {"PROD", "product code", "key", "string", N, "primarykey, length=12"},
            {"PROD", "unit price", N, "decimal", N, N},
            {"ADDR", "street", N, "string", N, N},
            {"ADDR", "post code", N, "string", N, N},
            {"INV", "invoice number", "key", "integer", N, "primarykey"},
            {"INV", "due date", N, "date", N, N},
            {"PAY", "card", N, N, N, N},
            {"PAY", "transfer", N, N, N, N},
            {"SHIP", "tracking code", "key", "string", N, "unique"},
        });
  // An empty "Parameters" text is written as '', which the databases keep apart from NULL.
  Table("operations",
        {"Class Code", "Operation Name", "Stereotype", "Return Type", "Parameters", "Properties"},
        {
            {"CUST", "place order", N, "Sales Order", "in lines : Order Line", N},
            {"CUST", "credit left", "query", "decimal", "", N},
            {"ORD", "total", "query", "decimal", "", N},
            {"ORD", "cancel", N, N, "reason : string", "sequential"},
            {"LINE", "amount", "query", "decimal", "", N},
            {"INV", "send", N, N, "address : 2nd Address", N},
            {"SHIP", "track", "query", "string", "", N},
        });
  // "From Class" and "To Class" hold class codes. WAREHOUSE matches no code in the classes table,
  // and the PROD to PROD row joins a class to itself.
  Table("relations", {"From Class", "To Class", "From Role", "To Role", "Relation Name", "Stereotype", "Properties"},
        {
            {"CUST", "ORD", "buyer", "orders", "places", N, N},
            {"ORD", "LINE", "order", "lines", "holds", "composition", "is_navigable=true"},
            {"LINE", "PROD", "line", "product", "names", N, N},
            {"CUST", "ADDR", "customer", "delivery address", "delivers to", N, N},
            {"INV", "ORD", "invoice", "order", "bills", N, N},
            {"INV", "PAY", "invoice", "method", "paid by", N, N},
            {"SHIP", "ORD", "shipment", "order", "carries", N, N},
            {"PROD", "PROD", "product", "replacement", "replaced by", N, N},
            {"SHIP", "WAREHOUSE", "shipment", "depot", "leaves from", N, N},
        });
  std::fputs("COMMIT;\n", stdout);
}

// N classes, each with one attribute. The rows are made by the database itself from a
// counting query, so even a million rows are a short script.
void Synthetic(long n) {
  // The recursive query counts i from 1 up to n. For n = 3 it gives classes Class 1 to Class 3
  // with keys K1 to K3, and attribute rows whose "Class Key" is the same K code. Here the
  // attribute table's link column is named "Class Key", not "Class Code".
  std::printf(
      "BEGIN;\n"
      "CREATE TABLE \"classes\" (\"Class Name\" TEXT, \"Stereotype\" TEXT, \"Description\" TEXT, "
      "\"Attr Key\" TEXT);\n"
      "CREATE TABLE \"attributes\" (\"Class Key\" TEXT, \"Attribute Name\" TEXT, \"Data Type\" TEXT, "
      "\"Initial Value\" TEXT);\n"
      "INSERT INTO \"classes\" WITH RECURSIVE \"n\"(\"i\") AS (SELECT 1 UNION ALL SELECT \"i\" + 1 FROM \"n\" "
      "WHERE \"i\" < %ld) SELECT 'Class ' || \"i\", 'entity', 'Generated class number ' || \"i\", 'K' || \"i\" "
      "FROM \"n\";\n"
      "INSERT INTO \"attributes\" WITH RECURSIVE \"n\"(\"i\") AS (SELECT 1 UNION ALL SELECT \"i\" + 1 FROM \"n\" "
      "WHERE \"i\" < %ld) SELECT 'K' || \"i\", 'attribute ' || \"i\", 'string', 'value ' || \"i\" FROM \"n\";\n"
      "COMMIT;\n",
      n, n);
}

}  // namespace

// The program name, the short usage line and the longer help text, shared by every cli call in
// main.
const talvo::cli::Usage kUsage = {
    "dbclimp-gen", "usage: dbclimp-gen sample\n       dbclimp-gen synthetic N\n",
    "Writes an SQL script on standard output that builds a database of the import's sample or\n"
    "tests; the same script runs in SQLite (sqlite3 DB < script) and PostgreSQL (psql -f script).\n"
    "\n"
    "  sample       the order-management sample (four tables)\n"
    "  synthetic N  N classes and N attributes (tables \"classes\" and \"attributes\")\n"};

int main(int argc, char** argv) {
  // A non-negative result means the standard options were answered, and main ends with that code.
  // A negative result lets the subcommands be parsed.
  if (int rc = talvo::cli::AnswerStandardOptions(kUsage, argc, argv); rc >= 0) return rc;
  if (argc < 2) return talvo::cli::UsageError(kUsage);
  if (std::strcmp(argv[1], "sample") == 0) {
    if (argc > 2) return talvo::cli::UnexpectedArgument(kUsage, argv[2]);
    Sample();
    return 0;
  }
  if (std::strcmp(argv[1], "synthetic") == 0) {
    if (argc < 3) return talvo::cli::UsageError(kUsage, "synthetic needs a count");
    if (argc > 3) return talvo::cli::UnexpectedArgument(kUsage, argv[3]);
    char* end = nullptr;
    long n = std::strtol(argv[2], &end, 10);
    // Rejects a count that is empty, only partly numeric or below 1. "abc" leaves end at argv[2],
    // "12x" stops end at 'x', and "0" or "-5" fail n <= 0.
    if (end == argv[2] || *end != '\0' || n <= 0) {
      return talvo::cli::UsageError(kUsage, std::string("bad count ") + argv[2]);
    }
    Synthetic(n);
    return 0;
  }
  // Any other first argument is reported as unexpected.
  return talvo::cli::UnexpectedArgument(kUsage, argv[1]);
}
