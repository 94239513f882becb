// The class table is read first, although its warning still comes after those of the attribute
// and operation tables: then only the attribute and operation rows of the classes that a
// diagram can take need be kept, however long those tables are (1,000,000 attribute rows took
// 274 MB when each was kept; now the whole import of 1,000,000 + 1,000,000 rows takes 11 MB).
#include "dbclimp/read_tables.h"

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dbclimp/export.h"
#include "dbclimp/key_index.h"
#include "dbclimp/messages.h"

namespace talvo::dbclimp {

namespace {

// Index of a text column of the rows requested from the data access, or -1.
struct Columns {
  std::vector<std::string> fields;
  int Add(const Choices& c, Role r) {
    if (!c.mapped(r)) return -1;
    fields.push_back(c.roles[r]);
    return static_cast<int>(fields.size()) - 1;
  }
};

std::string_view At(const RowReader& row, int column) {
  return column >= 0 ? row.Value(static_cast<size_t>(column)) : std::string_view();
}

// A mapped role's value must be acceptable; an unmapped role reads as the empty text.
bool Fits(const RowReader& row, int column) { return column < 0 || Acceptable(row.Value(static_cast<size_t>(column))); }

// Keeps a column's value (empty when its role is not mapped).
TextRef Keep(TextStore* texts, const RowReader& row, int column) { return texts->Add(At(row, column)); }

// Reads the rest of a table after a refused row: the rows are ignored, but an error the
// database reports on the way (a damaged file) is an error, not a bad record.
Status Drain(RowReader& rows) {
  Status st;
  while (rows.Next(&st)) {
  }
  return st;
}

Status OutOfMemory() { return Status::Error("The tables hold more than the import can keep in memory."); }

// The rows of each key group, linked in table order as they come.
struct Chains {
  std::vector<RowChain> chains;
  std::vector<uint32_t> last;
  void Resize(uint32_t groups) {
    chains.assign(groups, RowChain{});
    last.assign(groups, kNoRow);
  }
  void Link(uint32_t group, uint32_t row, std::vector<uint32_t>* next) {
    next->push_back(kNoRow);
    if (last[group] == kNoRow) {
      chains[group].first = row;
    } else {
      (*next)[last[group]] = row;
    }
    last[group] = row;
    ++chains[group].count;
  }
};

// An attribute or operation table being read: a key and five values per row, a row kept when
// its key is that of a kept class.
template <class Record>
struct KeptScan {
  bool chosen = false;
  const std::string* table = nullptr;
  BadTable bad;
  Role key_role;
  Role roles[5];
  TextRef Record::*fields[5];
  int64_t count = 0;  // A0 or O0

  KeyTable keys;                  // of the kept classes
  std::vector<uint32_t> group;    // per kept class
  std::unique_ptr<RowReader> rows;
  int key = -1, columns[5] = {-1, -1, -1, -1, -1};
  Chains chains;
  int64_t bad_row = 0;
  Status status;

  Status Open(DataAccess& data, const Choices& c) {
    Columns cols;
    key = cols.Add(c, key_role);
    for (int f = 0; f < 5; ++f) columns[f] = cols.Add(c, roles[f]);
    return data.ReadRows(c.database, *table, cols.fields, &rows);
  }

  // Reads the rows into the records; `tick` after each. Any failure ends up in `status`.
  template <class Tick>
  void Read(TextStore* texts, std::vector<Record>* out, std::vector<uint32_t>* next, Tick tick) {
    chains.Resize(keys.size());
    for (int64_t i = 0; i < count; ++i) {
      if (!rows->Next(&status)) return;
      const RowReader& v = *rows;
      // The key is taken as it stands; the other values must be acceptable.
      bool ok = true;
      for (int f = 0; f < 5 && ok; ++f) ok = Fits(v, columns[f]);
      if (!ok) {
        status = Drain(*rows);
        if (status.ok()) bad_row = i + 1;
        return;
      }
      uint32_t g = keys.Find(At(v, key));
      if (g != KeyIndex::kNone) {
        Record r;
        r.ClassKey = Keep(texts, v, key);
        for (int f = 0; f < 5; ++f) r.*fields[f] = Keep(texts, v, columns[f]);
        chains.Link(g, static_cast<uint32_t>(out->size()), next);
        out->push_back(r);
      }
      tick();
    }
  }
};

class Reading {
 public:
  Reading(DataAccess& data, MessageBoxPort& boxes, const Choices& c, const std::function<void(int, int64_t)>& progress,
          Records* records)
      : data_(data), boxes_(boxes), c_(c), progress_(progress), records_(*records) {
    attributes_.chosen = c.attribute_chosen;
    attributes_.table = &c.attribute_table;
    attributes_.bad = BadTable::kAttribute;
    attributes_.key_role = AttrIDE2;
    const Role attribute_roles[5] = {AttrNameE, AttrSTE, AttrTypeE, AttrValE, AttrPropE};
    TextRef CLAttribute::*const attribute_fields[5] = {&CLAttribute::Name, &CLAttribute::Stereotype, &CLAttribute::Type,
                                                       &CLAttribute::Value, &CLAttribute::Properties};
    operations_.chosen = c.operation_chosen;
    operations_.table = &c.operation_table;
    operations_.bad = BadTable::kOperation;
    operations_.key_role = OpIDE2;
    const Role operation_roles[5] = {OpNameE, OpSTE, OpVTE, OpParamE, OpPropE};
    TextRef CLOperation::*const operation_fields[5] = {&CLOperation::Name, &CLOperation::Stereotype,
                                                       &CLOperation::ReturnType, &CLOperation::Parameters,
                                                       &CLOperation::Properties};
    for (int f = 0; f < 5; ++f) {
      attributes_.roles[f] = attribute_roles[f];
      attributes_.fields[f] = attribute_fields[f];
      operations_.roles[f] = operation_roles[f];
      operations_.fields[f] = operation_fields[f];
    }
  }

  Status Run(TableCounts* counts) {
    Status st = data_.CountRows(c_.database, c_.class_table, &c0_);
    if (st.ok() && c_.attribute_chosen) st = data_.CountRows(c_.database, c_.attribute_table, &attributes_.count);
    if (st.ok() && c_.operation_chosen) st = data_.CountRows(c_.database, c_.operation_table, &operations_.count);
    if (st.ok() && c_.relations_import) st = data_.CountRows(c_.database, c_.relation_table, &r0_);
    total_ = std::max<int64_t>(c0_ + attributes_.count + operations_.count, 1);
    if (st.ok()) st = OpenClasses();
    if (st.ok()) st = ScanClasses();
    if (st.ok()) st = ReadKept();
    if (st.ok()) st = attributes_.status;
    if (st.ok()) st = operations_.status;
    if (st.ok()) {
      for (size_t k = 0; k < records_.classes.size(); ++k) {
        if (attributes_.chosen) records_.classes[k].Attributes = attributes_.chains.chains[attributes_.group[k]];
        if (operations_.chosen) records_.classes[k].Operations = operations_.chains.chains[operations_.group[k]];
      }
      if (attributes_.bad_row > 0) Warn(BadTable::kAttribute, attributes_.bad_row);
      if (operations_.bad_row > 0) Warn(BadTable::kOperation, operations_.bad_row);
      if (bad_class_ > 0) Warn(BadTable::kClass, bad_class_);
    }
    if (st.ok() && c_.relations_import) st = ReadRelations();
    counts->classes = class_count_;
    counts->relations = relation_count_;
    return st;
  }

 private:
  void Warn(BadTable table, int64_t row) { ImportMessage(boxes_, BadRecordText(table, row), kStyleWarning); }

  Status OpenClasses() {
    Columns cols;
    name_ = cols.Add(c_, ClassNameE);
    stereotype_ = cols.Add(c_, ClassSTE);
    properties_ = cols.Add(c_, ClassPropE);
    description_ = cols.Add(c_, ClassDescE);
    attribute_key_ = c_.attribute_chosen ? cols.Add(c_, AttrIDE) : -1;
    operation_key_ = c_.operation_chosen ? cols.Add(c_, OpIDE) : -1;
    relation_key_ = c_.relations_import ? cols.Add(c_, RelIDE) : -1;
    records_.classes.reserve(static_cast<size_t>(std::clamp<int64_t>(c0_, 0, kElementLimit)));
    return data_.ReadRows(c_.database, c_.class_table, cols.fields, &classes_);
  }

  // The class rows, to the end of the table or the first refused row.
  Status ScanClasses() {
    Status st;
    auto& out = records_.classes;
    for (; class_row_ < c0_; ++class_row_) {
      if (!classes_->Next(&st)) return st;
      const RowReader& v = *classes_;
      // The name and the three keys go through AcceptValue also when their role is not mapped
      // (an unmapped role reads as the empty text, which it accepts).
      bool ok = Acceptable(At(v, name_)) && Fits(v, stereotype_) && Fits(v, properties_) && Fits(v, description_) &&
                Acceptable(At(v, attribute_key_)) && Acceptable(At(v, operation_key_)) &&
                Acceptable(At(v, relation_key_));
      if (!ok) {
        st = Drain(*classes_);
        if (st.ok()) bad_class_ = class_row_ + 1;
        return st;
      }
      ++class_count_;
      if (class_count_ > kElementLimit && !relation_keys_dropped_) {
        // Past the limit no relation is ever written: the relation keys of a million classes
        // (up to 1024 characters each) would only fill the host's memory.
        relation_keys_dropped_ = true;
        relation_keys_ = KeyTable();
        last_class_ = std::vector<int32_t>();
      }
      if (c_.relations_import && !relation_keys_dropped_) {
        bool added = false;
        uint32_t g = relation_keys_.Add(At(v, relation_key_), &added);
        if (added) {
          last_class_.push_back(static_cast<int32_t>(class_row_));
        } else {
          last_class_[g] = static_cast<int32_t>(class_row_);
        }
      }
      // Beyond the element limit a class can never be written: the main diagram then keeps the
      // first classes only, and no relation. Such a row is still checked (a bad one ends the
      // table).
      if (static_cast<int64_t>(out.size()) < kElementLimit) {
        TextStore& t = records_.texts;
        CLClass k;
        k.Name = Keep(&t, v, name_);
        k.Stereotype = Keep(&t, v, stereotype_);
        k.Properties = Keep(&t, v, properties_);
        k.Description = Keep(&t, v, description_);
        k.RelationKey = Keep(&t, v, relation_key_);
        bool added = false;
        if (c_.attribute_chosen) attributes_.group.push_back(attributes_.keys.Add(At(v, attribute_key_), &added));
        if (c_.operation_chosen) operations_.group.push_back(operations_.keys.Add(At(v, operation_key_), &added));
        out.push_back(k);
      }
      progress_(1, class_row_ * 100 / total_);
    }
    return Status::Ok();
  }

  // The attribute and operation rows of the kept classes. The progress bar goes on from the
  // class table, and for the operations from the attribute table's count.
  Status ReadKept() {
    Status st;
    if (attributes_.chosen && (st = attributes_.Open(data_, c_)).ok())
      Read(&attributes_, &records_.attributes, &records_.attribute_next, class_row_);
    if (!st.ok() || !attributes_.status.ok() || !operations_.chosen) return st;
    if ((st = operations_.Open(data_, c_)).ok())
      Read(&operations_, &records_.operations, &records_.operation_next, class_row_ + attributes_.count);
    return st;
  }

  template <class Record>
  void Read(KeptScan<Record>* scan, std::vector<Record>* out, std::vector<uint32_t>* next, int64_t before) {
    int64_t i = 0;
    scan->Read(&records_.texts, out, next, [&] { progress_(1, (before + i++) * 100 / total_); });
  }

  Status ReadRelations() {
    Columns cols;
    int from = cols.Add(c_, FromE), to = cols.Add(c_, ToE);
    int role1 = cols.Add(c_, Role1E), role2 = cols.Add(c_, Role2E), name = cols.Add(c_, RelNameE);
    int stereotype = cols.Add(c_, RelSTE), properties = cols.Add(c_, RelPropE);
    std::unique_ptr<RowReader> rows;
    Status st = data_.ReadRows(c_.database, c_.relation_table, cols.fields, &rows);
    if (!st.ok()) return st;

    // The last class in class order that carries a relation key.
    auto find = [&](std::string_view key) {
      uint32_t g = relation_keys_.Find(key);
      return g == KeyIndex::kNone ? -1 : last_class_[g];
    };
    auto& out = records_.relations;
    for (int64_t position = 1; relation_count_ < r0_; ++position) {
      // With more classes than the limit no relation can be written and the keys are gone:
      // the rows that were counted are only checked.
      if (relation_keys_dropped_ && position > r0_) break;
      if (!rows->Next(&st)) return st;
      const RowReader& v = *rows;
      bool ok = Acceptable(At(v, from)) && Acceptable(At(v, to)) && Fits(v, role1) && Fits(v, role2) &&
                Fits(v, name) && Fits(v, stereotype) && Fits(v, properties);
      if (!ok) {
        if (!(st = Drain(*rows)).ok()) return st;
        Warn(BadTable::kRelation, position);
        break;
      }
      if (relation_keys_dropped_) {
        progress_(2, position * 100 / r0_);
        continue;
      }
      const int32_t from_class = find(At(v, from)), to_class = find(At(v, to));
      if (from_class >= 0 && to_class >= 0) {
        ++relation_count_;
        // Once classes and relations pass the element limit no relation is written at all.
        if (class_count_ + relation_count_ <= kElementLimit) {
          TextStore& t = records_.texts;
          CLRelation r;
          r.From = from_class;
          r.To = to_class;
          r.Role1 = Keep(&t, v, role1);
          r.Role2 = Keep(&t, v, role2);
          r.Name = Keep(&t, v, name);
          r.Stereotype = Keep(&t, v, stereotype);
          r.Properties = Keep(&t, v, properties);
          out.push_back(r);
        } else if (!out.empty()) {
          out = std::vector<CLRelation>();
        }
      }
      progress_(2, relation_count_ * 100 / r0_);
    }
    return Status::Ok();
  }

  DataAccess& data_;
  MessageBoxPort& boxes_;
  const Choices& c_;
  const std::function<void(int, int64_t)>& progress_;
  Records& records_;

  int64_t c0_ = 0, r0_ = 0, total_ = 1;
  int64_t class_count_ = 0, relation_count_ = 0;

  std::unique_ptr<RowReader> classes_;
  int name_ = -1, stereotype_ = -1, properties_ = -1, description_ = -1;
  int attribute_key_ = -1, operation_key_ = -1, relation_key_ = -1;
  int64_t class_row_ = 0;
  int64_t bad_class_ = 0;
  // The relation keys of all kept class rows, each with the last class row that carries it;
  // dropped once there are more classes than a diagram takes.
  KeyTable relation_keys_;
  std::vector<int32_t> last_class_;
  bool relation_keys_dropped_ = false;

  KeptScan<CLAttribute> attributes_;
  KeptScan<CLOperation> operations_;
};

}  // namespace

Status ReadTables(DataAccess& data, MessageBoxPort& boxes, const Choices& choices,
                  const std::function<void(int, int64_t)>& progress, Records* records, TableCounts* counts) {
  try {
    Reading reading(data, boxes, choices, progress, records);
    return reading.Run(counts);
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  } catch (const std::length_error&) {
    return OutOfMemory();
  }
}

}  // namespace talvo::dbclimp
