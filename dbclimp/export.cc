#include "dbclimp/export.h"

#include <algorithm>
#include <utility>

#include "dbclimp/messages.h"

namespace talvo::dbclimp {

namespace {

constexpr size_t kValueLimit = 1024;
// Records are reserved up to this many at once; a larger table grows them as it is read, so
// a row count that the database gets wrong cannot ask for memory the rows never need.
constexpr int64_t kReserveLimit = 1 << 20;

const char kGS = 0x1D, kFS = 0x1C, kRS = 0x1E;
const char kCrLf[] = "\r\n";

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Index of a text column of the rows requested from the data access, or -1.
struct Columns {
  std::vector<std::string> fields;
  int Add(const Choices& c, Role r) {
    if (!c.mapped(r)) return -1;
    fields.push_back(c.roles[r]);
    return static_cast<int>(fields.size()) - 1;
  }
};

const std::string& At(const std::vector<std::string>& v, int column) {
  static const std::string kEmpty;
  return column >= 0 && static_cast<size_t>(column) < v.size() ? v[static_cast<size_t>(column)] : kEmpty;
}

// A value through AcceptValue when its role is mapped; an unmapped role leaves the target empty.
bool Take(std::string* target, const std::vector<std::string>& row, int column) {
  if (column < 0) {
    target->clear();
    return true;
  }
  return AcceptValue(target, At(row, column));
}

void Field(std::string* out, const char* key, std::string_view value) {
  out->append(key).push_back('=');
  out->append(value).push_back(kGS);
}

void Field(std::string* out, const char* key, int64_t value) { Field(out, key, std::to_string(value)); }

void AppendFont(std::string* out, int number, int weight, bool last) {
  Field(out, "TYPE", "FONT");
  out->append(kCrLf);
  Field(out, "FONT_NR", number);
  out->append(kCrLf);
  Field(out, "HEIGHT", "-11");
  Field(out, "WIDTH", "0");
  Field(out, "ESCAPEMENT", "0");
  Field(out, "ORIENTATION", "0");
  Field(out, "WEIGHT", weight);
  Field(out, "ITALIC", "0");
  Field(out, "UNDERLINE", "0");
  out->append(kCrLf);
  Field(out, "STRIKEOUT", "0");
  Field(out, "CHARSET", "0");
  Field(out, "OUTPRECISION", "0");
  Field(out, "CLIPPRECISION", "0");
  out->append(kCrLf);
  Field(out, "QUALITY", "0");
  Field(out, "PITCH_AND_FAMILY", "2");
  Field(out, "FACENAME", "Arial");
  out->append(kCrLf);
  out->push_back(kRS);
  if (last) {
    out->push_back(kRS);
  } else {
    out->append(kCrLf);
  }
}

}  // namespace

bool AcceptValue(std::string* target, std::string_view value) {
  bool ok = value.size() <= kValueLimit;
  for (size_t i = 0; ok && i < value.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(value[i]);
    ok = c >= 32 && c <= 126;
  }
  if (ok) {
    target->assign(value);
  } else {
    target->clear();
  }
  return ok;
}

namespace {

// MakeIdentifier on the text where it stands.
void Identify(std::string* s, size_t limit) {
  if (s->empty()) return;
  for (char& c : *s)
    if (!IsLetter(c) && !IsDigit(c)) c = '_';
  if (!IsLetter((*s)[0])) s->insert(s->begin(), 'X');
  if (s->size() > limit) s->resize(limit);
}

}  // namespace

std::string MakeIdentifier(std::string_view text, size_t limit) {
  std::string out(text);
  Identify(&out, limit);
  return out;
}

void Export::Progress(int type, int64_t value) {
  // The window only changes when the position does; calls that repeat it are left out.
  int v = static_cast<int>(value);
  if (type >= 1 && type <= 3 && last_progress_[type] == v) return;
  if (type >= 1 && type <= 3) last_progress_[type] = v;
  progress_.ShowProgr(type, v);
}

Status Export::ReadClassTables(const Choices& choices) {
  ReleaseRecords();
  progress_.ShowProgr(0, 0);
  choices_ = choices;
  const Choices& c = choices_;
  limit_checked_ = false;
  std::fill(std::begin(last_progress_), std::end(last_progress_), -1);

  int64_t c0 = 0, a0 = 0, o0 = 0, r0 = 0;
  Status st = data_.CountRows(c.database, c.class_table, &c0);
  if (st.ok() && c.attribute_chosen) st = data_.CountRows(c.database, c.attribute_table, &a0);
  if (st.ok() && c.operation_chosen) st = data_.CountRows(c.database, c.operation_table, &o0);
  if (st.ok() && c.relations_import) st = data_.CountRows(c.database, c.relation_table, &r0);
  int64_t total = std::max<int64_t>(c0 + a0 + o0, 1);

  if (st.ok() && c.attribute_chosen) st = ReadAttributes(a0, total);
  if (st.ok() && c.operation_chosen) st = ReadOperations(a0, o0, total);
  if (st.ok()) st = ReadClasses(c0, a0, o0, total);
  if (st.ok() && c.relations_import) st = ReadRelations(r0);
  if (!st.ok()) {
    ReleaseRecords();
    return st;
  }
  holds_records_ = true;
  return Status::Ok();
}

Status Export::ReadAttributes(int64_t a0, int64_t total) {
  const Choices& c = choices_;
  Columns cols;
  int key = cols.Add(c, AttrIDE2);
  int name = cols.Add(c, AttrNameE), st_col = cols.Add(c, AttrSTE), type = cols.Add(c, AttrTypeE);
  int value = cols.Add(c, AttrValE), props = cols.Add(c, AttrPropE);
  std::unique_ptr<RowReader> rows;
  Status st = data_.ReadRows(c.database, c.attribute_table, cols.fields, &rows);
  if (!st.ok()) return st;
  auto& out = records_.attributes;
  out.reserve(static_cast<size_t>(std::clamp<int64_t>(a0, 0, kReserveLimit)));
  int64_t i = 0;
  for (; i < a0; ++i) {
    if (!rows->Next(&st)) {
      if (!st.ok()) return st;
      break;
    }
    const std::vector<std::string>& v = rows->Values();
    CLAttribute a;
    a.ClassKey = At(v, key);
    if (!(Take(&a.Name, v, name) && Take(&a.Stereotype, v, st_col) && Take(&a.Type, v, type) &&
          Take(&a.Value, v, value) && Take(&a.Properties, v, props))) {
      ImportMessage(boxes_, BadRecordText(BadTable::kAttribute, i + 1), kStyleWarning);
      break;
    }
    out.push_back(std::move(a));
    Progress(1, i * 100 / total);
  }
  return Status::Ok();
}

Status Export::ReadOperations(int64_t a0, int64_t o0, int64_t total) {
  const Choices& c = choices_;
  Columns cols;
  int key = cols.Add(c, OpIDE2);
  int name = cols.Add(c, OpNameE), st_col = cols.Add(c, OpSTE), ret = cols.Add(c, OpVTE);
  int params = cols.Add(c, OpParamE), props = cols.Add(c, OpPropE);
  std::unique_ptr<RowReader> rows;
  Status st = data_.ReadRows(c.database, c.operation_table, cols.fields, &rows);
  if (!st.ok()) return st;
  auto& out = records_.operations;
  out.reserve(static_cast<size_t>(std::clamp<int64_t>(o0, 0, kReserveLimit)));
  for (int64_t i = 0; i < o0; ++i) {
    if (!rows->Next(&st)) {
      if (!st.ok()) return st;
      break;
    }
    const std::vector<std::string>& v = rows->Values();
    CLOperation o;
    o.ClassKey = At(v, key);
    if (!(Take(&o.Name, v, name) && Take(&o.Stereotype, v, st_col) && Take(&o.ReturnType, v, ret) &&
          Take(&o.Parameters, v, params) && Take(&o.Properties, v, props))) {
      ImportMessage(boxes_, BadRecordText(BadTable::kOperation, i + 1), kStyleWarning);
      break;
    }
    out.push_back(std::move(o));
    Progress(1, (i + a0) * 100 / total);
  }
  return Status::Ok();
}

namespace {

// Rows grouped by a text key, found again by key: an open-addressing table of the groups,
// each with its first and last row, its size, and the links from row to row in table order.
// The same result as scanning all rows for the key, without the scan.
class KeyIndex {
 public:
  struct Group {
    uint32_t first, last;
    int32_t count;
    size_t hash;
  };
  template <class Key>
  KeyIndex(uint32_t rows, Key key, std::vector<uint32_t>* next) {
    size_t size = 16;
    while (size < static_cast<size_t>(rows) * 2) size *= 2;
    slots_.assign(size, kEmpty);
    mask_ = size - 1;
    if (next) next->assign(rows, kNoRow);
    for (uint32_t i = 0; i < rows; ++i) {
      std::string_view k = key(i);
      size_t h = std::hash<std::string_view>()(k);
      size_t pos = h & mask_;
      for (;; pos = (pos + 1) & mask_) {
        uint32_t g = slots_[pos];
        if (g == kEmpty) {
          slots_[pos] = static_cast<uint32_t>(groups_.size());
          groups_.push_back({i, i, 1, h});
          break;
        }
        Group& group = groups_[g];
        if (group.hash == h && key(group.first) == k) {
          if (next) (*next)[group.last] = i;
          group.last = i;
          ++group.count;
          break;
        }
      }
    }
  }
  /// The group of a key, or null.
  template <class Key>
  const Group* Find(std::string_view k, Key key) const {
    size_t h = std::hash<std::string_view>()(k);
    for (size_t pos = h & mask_;; pos = (pos + 1) & mask_) {
      uint32_t g = slots_[pos];
      if (g == kEmpty) return nullptr;
      const Group& group = groups_[g];
      if (group.hash == h && key(group.first) == k) return &group;
    }
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  std::vector<uint32_t> slots_;
  size_t mask_ = 0;
  std::vector<Group> groups_;
};

template <class Key>
RowChain ChainOf(const KeyIndex& index, std::string_view key, Key k) {
  const KeyIndex::Group* g = index.Find(key, k);
  return g ? RowChain{g->first, g->count} : RowChain{};
}

}  // namespace

Status Export::ReadClasses(int64_t c0, int64_t a0, int64_t o0, int64_t total) {
  const Choices& c = choices_;
  Columns cols;
  int name = cols.Add(c, ClassNameE), st_col = cols.Add(c, ClassSTE), props = cols.Add(c, ClassPropE);
  int desc = cols.Add(c, ClassDescE);
  int attr_key = c.attribute_chosen ? cols.Add(c, AttrIDE) : -1;
  int op_key = c.operation_chosen ? cols.Add(c, OpIDE) : -1;
  int rel_key = c.relations_import ? cols.Add(c, RelIDE) : -1;
  std::unique_ptr<RowReader> rows;
  Status st = data_.ReadRows(c.database, c.class_table, cols.fields, &rows);
  if (!st.ok()) return st;

  auto attr_key_of = [this](uint32_t i) -> std::string_view { return records_.attributes[i].ClassKey; };
  auto op_key_of = [this](uint32_t i) -> std::string_view { return records_.operations[i].ClassKey; };
  KeyIndex attributes(static_cast<uint32_t>(records_.attributes.size()), attr_key_of, &records_.attribute_next);
  KeyIndex operations(static_cast<uint32_t>(records_.operations.size()), op_key_of, &records_.operation_next);
  auto& out = records_.classes;
  out.reserve(static_cast<size_t>(std::clamp<int64_t>(c0, 0, kElementLimit)));
  std::string akey, okey;
  CLClass spare;
  for (int64_t i = 0; i < c0; ++i) {
    if (!rows->Next(&st)) {
      if (!st.ok()) return st;
      break;
    }
    const std::vector<std::string>& v = rows->Values();
    // Beyond the element limit a class can never be written: the main diagram then keeps the
    // first classes only, and no relation. Such a row is still checked (a bad one ends the
    // table) and its relation key still counts in finding a relation's classes.
    const bool keep = static_cast<int64_t>(out.size()) < kElementLimit;
    CLClass fresh;
    CLClass& k = keep ? fresh : spare;
    bool ok = AcceptValue(&k.Name, At(v, name)) && Take(&k.Stereotype, v, st_col) &&
              Take(&k.Properties, v, props) && Take(&k.Description, v, desc);
    akey.clear();
    okey.clear();
    if (ok && c.attribute_chosen) ok = AcceptValue(&akey, At(v, attr_key));
    if (ok && c.operation_chosen) ok = AcceptValue(&okey, At(v, op_key));
    if (ok && c.relations_import) ok = AcceptValue(&k.RelationKey, At(v, rel_key));
    if (!ok) {
      ImportMessage(boxes_, BadRecordText(BadTable::kClass, i + 1), kStyleWarning);
      break;
    }
    ++class_count_;
    if (c.relations_import) relation_keys_.push_back(k.RelationKey);
    if (keep) {
      if (c.attribute_chosen) k.Attributes = ChainOf(attributes, akey, attr_key_of);
      if (c.operation_chosen) k.Operations = ChainOf(operations, okey, op_key_of);
      out.push_back(std::move(fresh));
    }
    Progress(1, (i + a0 + o0) * 100 / total);
  }
  return Status::Ok();
}

Status Export::ReadRelations(int64_t r0) {
  const Choices& c = choices_;
  Columns cols;
  int from = cols.Add(c, FromE), to = cols.Add(c, ToE);
  int role1 = cols.Add(c, Role1E), role2 = cols.Add(c, Role2E), name = cols.Add(c, RelNameE);
  int st_col = cols.Add(c, RelSTE), props = cols.Add(c, RelPropE);
  std::unique_ptr<RowReader> rows;
  Status st = data_.ReadRows(c.database, c.relation_table, cols.fields, &rows);
  if (!st.ok()) return st;

  // The last class in class order that carries a relation key.
  auto rel_key_of = [this](uint32_t i) -> std::string_view { return relation_keys_[i]; };
  KeyIndex last_class(static_cast<uint32_t>(relation_keys_.size()), rel_key_of, nullptr);
  auto find = [&](const std::string& key) {
    const KeyIndex::Group* g = last_class.Find(key, rel_key_of);
    return g ? static_cast<int32_t>(g->last) : -1;
  };

  auto& out = records_.relations;
  out.reserve(static_cast<size_t>(std::clamp<int64_t>(r0, 0, kReserveLimit)));
  std::string from_text, to_text;
  for (int64_t position = 1; static_cast<int64_t>(out.size()) < r0; ++position) {
    if (!rows->Next(&st)) {
      if (!st.ok()) return st;
      break;
    }
    const std::vector<std::string>& v = rows->Values();
    CLRelation r;
    bool ok = AcceptValue(&from_text, At(v, from)) && AcceptValue(&to_text, At(v, to)) &&
              Take(&r.Role1, v, role1) && Take(&r.Role2, v, role2) && Take(&r.Name, v, name) &&
              Take(&r.Stereotype, v, st_col) && Take(&r.Properties, v, props);
    if (!ok) {
      ImportMessage(boxes_, BadRecordText(BadTable::kRelation, position), kStyleWarning);
      break;
    }
    r.From = find(from_text);
    r.To = find(to_text);
    if (r.From >= 0 && r.To >= 0) out.push_back(std::move(r));
    Progress(2, static_cast<int64_t>(out.size()) * 100 / r0);
  }
  return Status::Ok();
}

void Export::NormaliseNames() {
  for (CLClass& k : records_.classes) {
    Identify(&k.Name, 65);
    Identify(&k.Stereotype, 61);
  }
  for (CLAttribute& a : records_.attributes) {
    Identify(&a.Name, 65);
    Identify(&a.Type, 65);
    Identify(&a.Value, 65);
    Identify(&a.Stereotype, 61);
  }
  for (CLOperation& o : records_.operations) {
    Identify(&o.Name, 65);
    Identify(&o.ReturnType, 65);
    Identify(&o.Stereotype, 61);
  }
  for (CLRelation& r : records_.relations) {
    Identify(&r.Role1, 65);
    Identify(&r.Role2, 65);
    Identify(&r.Name, 65);
  }
}

void Export::ReleaseRecords() {
  records_ = Records();
  relation_keys_ = std::vector<std::string>();
  class_count_ = 0;
  holds_records_ = false;
}

int Export::WriteNextDiagram() {
  if (!holds_records_) return 0;
  const int32_t d = diagram_counter_;
  if (d > 0 && !choices_.separate_diagrams) return 0;
  if (d > class_count_) return 0;
  if (d - last_asked_ > kQuestionEvery) {
    last_asked_ = d - 1;
    if (ImportMessage(boxes_, ContinueText(d - 1), kStyleQuestion) == kIdCancel) return 0;
  }
  std::string folder;
  if (!SetWorkingFolder(work_, boxes_, &folder)) return 0;
  if (d == 0 && !limit_checked_) {
    limit_checked_ = true;
    if (class_count_ + static_cast<int64_t>(records_.relations.size()) > kElementLimit) {
      ImportMessage(boxes_, W6007Text(), kStyleWarning);
      records_.classes.resize(static_cast<size_t>(std::min<int64_t>(class_count_, kElementLimit)));
      class_count_ = static_cast<int64_t>(records_.classes.size());
      records_.relations.clear();
      records_.relations.shrink_to_fit();
      relation_keys_ = std::vector<std::string>();
    }
  }
  Status st = fs_.Write(folder + "bwrite.eif", DiagramText(d));
  if (!st.ok()) {
    ImportMessage(boxes_, E6006Text(st.message()), kStyleError);
    return 0;
  }
  const auto c = static_cast<int64_t>(records_.classes.size());
  if (!choices_.separate_diagrams) {
    Progress(3, 100);
  } else if (d == 0) {
    Progress(3, 33);
  } else {
    Progress(3, d * 67 / c + 33);
  }
  ++diagram_counter_;
  return 1;
}

void Export::AppendClass(std::string* out, const CLClass& k, int32_t record, bool full) const {
  const Choices& c = choices_;
  Field(out, "TYPE", "CLASS");
  Field(out, "RECORD_ID", record);
  Field(out, "SYMBOLID", record + 100);
  out->append(kCrLf);
  Field(out, "PALETTENAME", k.Stereotype);
  out->append(kCrLf);
  Field(out, "LINE_COLOUR", "0");
  Field(out, "TEXT_COLOUR", "0");
  Field(out, "BKG_COLOUR", "12648447");
  out->append(kCrLf);
  Field(out, "TEXT_VISIBILITY", "2");
  if (c.mapped(ClassSTE)) Field(out, "STEREOTYPE", "<<" + k.Stereotype + ">>");
  Field(out, "NAME", k.Name);
  out->append(kCrLf);
  if (full) {
    if (c.mapped(ClassDescE)) {
      Field(out, "DESCRIPTION", k.Description);
      out->append(kCrLf);
    }
    bool attr_roles = c.mapped(AttrNameE) || c.mapped(AttrSTE) || c.mapped(AttrTypeE) || c.mapped(AttrValE) ||
                      c.mapped(AttrPropE);
    if (k.AttributeCount() > 0 && attr_roles) {
      out->append("ATTRIBUTES=");
      bool first = true;
      Records::Walk(k.Attributes, records_.attribute_next, [&](uint32_t i) {
        const CLAttribute& a = records_.attributes[i];
        if (!first) out->append(kCrLf);
        first = false;
        if (c.mapped(AttrSTE)) out->append("<<").append(a.Stereotype).append(">> ");
        if (c.mapped(AttrNameE)) out->append(a.Name);
        if (c.mapped(AttrTypeE)) out->append(": ").append(a.Type);
        if (c.mapped(AttrValE)) out->append(" = ").append(a.Value);
        if (c.mapped(AttrPropE)) out->append(" {").append(a.Properties).append("}");
      });
      out->push_back(kGS);
      out->append(kCrLf);
    }
    bool op_roles = c.mapped(OpNameE) || c.mapped(OpSTE) || c.mapped(OpVTE) || c.mapped(OpParamE) ||
                    c.mapped(OpPropE);
    if (k.OperationCount() > 0 && op_roles) {
      out->append("OPERATIONS=");
      bool first = true;
      Records::Walk(k.Operations, records_.operation_next, [&](uint32_t i) {
        const CLOperation& o = records_.operations[i];
        if (!first) out->append(kCrLf);
        first = false;
        if (c.mapped(OpSTE)) out->append("<<").append(o.Stereotype).append(">> ");
        if (c.mapped(OpNameE)) out->append(o.Name);
        if (c.mapped(OpParamE)) out->append("(").append(o.Parameters).append(")");
        if (c.mapped(OpVTE)) out->append(": ").append(o.ReturnType);
        if (c.mapped(OpPropE)) out->append(" {").append(o.Properties).append("}");
      });
      out->push_back(kGS);
      out->append(kCrLf);
    }
    if (c.mapped(ClassPropE)) {
      Field(out, "ANNOTATION", "{" + k.Properties + "}");
      out->append(kCrLf);
    }
  }
  for (int n = 1; n <= 7; ++n) Field(out, ("FONT_NR" + std::to_string(n)).c_str(), n == 6 ? 1 : 2);
  out->append(kCrLf);
  out->push_back(kRS);
  out->append(kCrLf);
}

void Export::AppendAssociation(std::string* out, const CLRelation& r, int32_t record, int32_t from_box,
                               int32_t to_box) const {
  const Choices& c = choices_;
  Field(out, "TYPE", "ASSOCIATION");
  Field(out, "RECORD_ID", record);
  Field(out, "SYMBOLID", record + 100);
  out->append(kCrLf);
  Field(out, "PALETTENAME", "relstype");
  out->append(kCrLf);
  Field(out, "FROM_BOX_ID", from_box);
  Field(out, "DESTINATION_BOX_ID", to_box);
  out->append(kCrLf);
  Field(out, "LINE_COLOUR", "0");
  Field(out, "TEXT_COLOUR", "0");
  Field(out, "BKG_COLOUR", "14737632");
  out->append(kCrLf);
  auto line = [&](Role role, const char* key, const std::string& value) {
    if (!c.mapped(role)) return;
    Field(out, key, value);
    out->append(kCrLf);
  };
  line(Role1E, "TEXT", r.Role1);
  line(Role2E, "TEXT1", r.Role2);
  line(RelPropE, "ANNOTATION", "{" + r.Properties + "}");
  line(RelSTE, "STEREOTYPE", "<<" + r.Stereotype + ">>");
  line(RelNameE, "NAME", r.Name);
  for (int n : {1, 2, 3, 4, 6, 7, 8}) Field(out, ("FONT_NR" + std::to_string(n)).c_str(), 2);
  out->append(kCrLf);
  out->push_back(kRS);
  out->append(kCrLf);
}

std::string Export::DiagramText(int32_t d) const {
  const auto& classes = records_.classes;
  const auto& relations = records_.relations;
  std::string title = d == 0 ? "Main" : classes.at(static_cast<size_t>(d - 1)).Name;
  if (title.size() > 32) title.resize(32);
  std::string out;
  out.push_back(kFS);
  Field(&out, "NAME", "Diagram_" + std::to_string(d) + "_" + title);
  out.append(kCrLf);
  Field(&out, "TYPE", "CL");
  Field(&out, "SUBTYPE", "CLASSES");
  out.append(kCrLf);
  Field(&out, "DGR_ZOOM", "1000");
  Field(&out, "DGR_PRINTZOOM", "1000");
  Field(&out, "DGR_PAGEORIENT", "0");
  Field(&out, "DGR_LAYOUT", "1");
  Field(&out, "DGR_SHOWALLTEXT", "1");
  out.append(kCrLf);
  out.push_back(kFS);
  out.append(kCrLf);
  out.push_back(kRS);
  out.append(kCrLf);

  const auto count = static_cast<int32_t>(classes.size());
  if (d == 0) {
    for (int32_t k = 0; k < count; ++k) AppendClass(&out, classes[k], k + 1, !choices_.separate_diagrams);
    if (choices_.relations_import) {
      for (size_t j = 0; j < relations.size(); ++j) {
        const CLRelation& r = relations[j];
        AppendAssociation(&out, r, count + 1 + static_cast<int32_t>(j), r.From + 101, r.To + 101);
      }
    }
  } else {
    const int32_t f = d - 1;
    // Box 0 holds the focus class; each touching relation adds a box for each end that is
    // not the focus class.
    std::vector<int32_t> boxes = {f};
    struct Touching {
      const CLRelation* relation;
      int32_t from_box, to_box;
    };
    std::vector<Touching> touching;
    for (const CLRelation& r : relations) {
      if (r.From != f && r.To != f) continue;
      Touching t{&r, 0, 0};
      if (r.From != f) {
        boxes.push_back(r.From);
        t.from_box = static_cast<int32_t>(boxes.size()) - 1;
      }
      if (r.To != f) {
        boxes.push_back(r.To);
        t.to_box = static_cast<int32_t>(boxes.size()) - 1;
      }
      touching.push_back(t);
    }
    const auto box_count = static_cast<int32_t>(boxes.size());
    for (int32_t p = 0; p < box_count; ++p) AppendClass(&out, classes[boxes[p]], p + 1, p == 0);
    for (size_t q = 0; q < touching.size(); ++q)
      AppendAssociation(&out, *touching[q].relation, box_count + 1 + static_cast<int32_t>(q),
                        101 + touching[q].from_box, 101 + touching[q].to_box);
  }
  AppendFont(&out, 1, 700, false);
  AppendFont(&out, 2, 400, true);
  return out;
}

}  // namespace talvo::dbclimp
