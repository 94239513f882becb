// libFuzzer target over the import's reading and writing: the fuzzer's bytes become the
// field texts of the four tables (and which tables and roles take part); every diagram the
// protocol writes must then be a well-formed EIF text that the EIF reader accepts whole.
//
// Input: byte 0 the options (bit 0 separate diagrams, 1 attribute table, 2 operation table,
// 3 relation table), bytes 1 to 4 which of the 26 roles are mapped, then the cells: 0xFF ends
// a cell, 0xFE ends a table (classes, attributes, operations, relations in turn).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/eif/eif.h"
#include "common/filesystem.h"
#include "common/messagebox.h"
#include "dbclimp/export.h"
#include "dbclimp/fake_data_access.h"

namespace {

using namespace talvo;
using namespace talvo::dbclimp;

class NoProgress : public ProgressSink {
 public:
  void ShowProgr(int, int) override {}
};

const int kColumns[4] = {7, 6, 6, 7};
const char* const kTables[4] = {"classes", "attrs", "ops", "rels"};
// The field of each role: its table's column in role order.
const int kRoleTable[kRoleCount] = {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3};
const int kRoleColumn[kRoleCount] = {0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6};

std::string Field(int table, int column) { return std::string(1, "caor"[table]) + std::to_string(column); }

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint8_t options = data[0];
  const uint32_t mapped = data[1] | (data[2] << 8) | (data[3] << 16) | (static_cast<uint32_t>(data[4]) << 24);

  FakeDataAccess db;
  std::vector<FakeDataAccess::Table*> tables;
  for (int t = 0; t < 4; ++t) {
    std::vector<std::string> fields;
    for (int c = 0; c < kColumns[t]; ++c) fields.push_back(Field(t, c));
    tables.push_back(&db.AddTable("fuzz", kTables[t], fields));
  }
  int table = 0;
  std::vector<std::optional<std::string>> row;
  std::string cell;
  for (size_t i = 5; i < size && table < 4; ++i) {
    uint8_t b = data[i];
    if (b == 0xFF || b == 0xFE) {
      row.push_back(cell == "NULL" ? std::nullopt : std::optional<std::string>(cell));
      cell.clear();
      if (static_cast<int>(row.size()) == kColumns[table]) {
        tables[table]->rows.push_back(row);
        row.clear();
      }
      if (b == 0xFE) {
        if (!row.empty()) {
          row.resize(kColumns[table]);
          tables[table]->rows.push_back(row);
          row.clear();
        }
        ++table;
      }
    } else {
      cell.push_back(static_cast<char>(b));
    }
  }

  Choices c;
  c.database = "fuzz";
  c.class_table = "classes";
  c.attribute_chosen = options & 2;
  c.attribute_table = "attrs";
  c.operation_chosen = options & 4;
  c.operation_table = "ops";
  c.relation_chosen = c.relations_import = options & 8;
  c.relation_table = "rels";
  c.separate_diagrams = options & 1;
  for (int r = 0; r < kRoleCount; ++r)
    if (mapped & (1u << r)) c.roles[r] = Field(kRoleTable[r], kRoleColumn[r]);

  FakeMessageBox boxes;
  MemoryFileSystem fs;
  fs.MakeDirs("C:\\lib");
  FixedWorkFolder work("C:\\lib\\");
  NoProgress progress;
  Export exporter(db, boxes, fs, work, progress);
  if (!exporter.ReadClassTables(c).ok()) return 0;
  exporter.NormaliseNames();
  const size_t limit = exporter.records().classes.size() + 2;
  for (size_t n = 0; n < limit && exporter.WriteNextDiagram() == 1; ++n) {
    std::string text;
    Check(fs.Read("C:\\lib\\bwrite.eif", &text).ok());
    Check(text.size() >= 2 && text[0] == eif::kFS && text.compare(text.size() - 2, 2, "\x1E\x1E") == 0);
    Check(eif::CopyLength(text) == text.size());
    eif::Split split = eif::SplitText(text);
    Check(split.has_header);
    eif::FieldSet fields;
    Check(eif::ReadFields(split.header, &fields));
    for (std::string_view object : split.objects) {
      Check(eif::ReadFields(object, &fields));
      std::string_view type = fields.Value(eif::TYPE);
      Check(type == "CLASS" || type == "ASSOCIATION" || type == "FONT");
    }
  }
  return 0;
}
