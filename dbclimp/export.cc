/*
 * Builds EIF class diagram text from the records that ReadTables fills, and writes one diagram per
 * WriteNextDiagram call to bwrite.eif in the working folder. Each value goes out as KEY=value
 * closed by the GS separator. CR LF breaks lines, FS brackets the diagram header and RS closes
 * each object. Diagram 0 is the main diagram of all classes; with separate diagrams chosen,
 * diagram d then shows class d - 1 with the relations that touch it. ReadClassTables must succeed
 * first, NormaliseNames may follow, and WriteNextDiagram is called until it answers 0.
 */
#include "dbclimp/export.h"

#include <algorithm>
#include <utility>

#include "dbclimp/messages.h"
#include "dbclimp/read_tables.h"

namespace talvo::dbclimp {

namespace {

// The longest value Acceptable passes: 1024 characters pass, 1025 are refused.
constexpr size_t kValueLimit = 1024;

// Separator bytes of the written text: GS ends each field, FS opens and closes the diagram header,
// RS ends each object.
const char kGS = 0x1D, kFS = 0x1C, kRS = 0x1E;
const char kCrLf[] = "\r\n";

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Appends key, '=', the value and GS with no line break, so Field(out, "TYPE", "CL") gives TYPE=CL
// followed by GS; callers add CR LF where a line ends.
void Field(std::string* out, const char* key, std::string_view value) {
  out->append(key).push_back('=');
  out->append(value).push_back(kGS);
}

void Field(std::string* out, const char* key, int64_t value) { Field(out, key, std::to_string(value)); }

// Writes one font object whose settings are fixed except its number and weight. The last font gets
// a second RS where the others get CR LF, so the diagram text ends in two RS bytes.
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

bool Acceptable(std::string_view value) {
  // Length is checked before any byte is scanned, and the empty value passes.
  if (value.size() > kValueLimit) return false;
  for (char ch : value) {
    // Casting to unsigned char makes bytes of 128 and up compare as large numbers where char is
    // signed, so they are refused rather than read as negative.
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 32 || c > 126) return false;
  }
  return true;
}

// A refused value leaves target empty instead of keeping its earlier text; only the result tells
// the caller of the refusal.
bool AcceptValue(std::string* target, std::string_view value) {
  bool ok = Acceptable(value);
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
  // Empty text returns before (*s)[0] is read, so it stays empty and gets no "X".
  if (s->empty()) return;
  // IsLetter and IsDigit cover only ASCII letters and digits, so spaces, punctuation and bytes of
  // 128 and up all become '_': "order date" gives "order_date".
  for (char& c : *s)
    if (!IsLetter(c) && !IsDigit(c)) c = '_';
  // The prefix comes before the cut and counts toward the limit: "9abc" with limit 2 becomes
  // "X9abc", then "X9".
  if (!IsLetter((*s)[0])) s->insert(s->begin(), 'X');
  if (s->size() > limit) s->resize(limit);
}

}  // namespace

std::string MakeIdentifier(std::string_view text, size_t limit) {
  std::string out(text);
  Identify(&out, limit);
  return out;
}

namespace {

// An empty reference is skipped; any other gets the MakeIdentifier form of its text, handed back
// to the store through Replace together with r.
void Identify(TextStore* texts, TextRef* r, size_t limit) {
  if (r->size == 0) return;
  texts->Replace(r, MakeIdentifier(texts->View(*r), limit));
}

}  // namespace

void Export::Progress(int type, int64_t value) {
  // The window only changes when the position does; calls that repeat it are left out.
  int v = static_cast<int>(value);
  // Only bars 1 to 3 are remembered; type 0 and any other type always reach the sink, and the
  // value is cut to int before it is compared.
  if (type >= 1 && type <= 3 && last_progress_[type] == v) return;
  if (type >= 1 && type <= 3) last_progress_[type] = v;
  progress_.ShowProgr(type, v);
}

Status Export::ReadClassTables(const Choices& choices) {
  // Records of an earlier read are dropped before the new read, and type 0 brings the window up.
  ReleaseRecords();
  progress_.ShowProgr(0, 0);
  // The choices are copied, so later changes to the caller's choices do not reach diagrams written
  // from these records.
  choices_ = choices;
  limit_checked_ = false;
  // -1 matches no real position, so the first report of each bar always reaches the window.
  std::fill(std::begin(last_progress_), std::end(last_progress_), -1);
  TableCounts counts;
  Status st = ReadTables(data_, boxes_, choices_, [this](int type, int64_t value) { Progress(type, value); },
                         &records_, &counts);
  if (!st.ok()) {
    // A failure leaves nothing held, so WriteNextDiagram answers 0 until a read succeeds.
    ReleaseRecords();
    return st;
  }
  // class_count_ comes from the reader and can exceed records_.classes.size() until the first main
  // diagram applies the element limit.
  class_count_ = counts.classes;
  relation_count_ = counts.relations;
  holds_records_ = true;
  return Status::Ok();
}

// Names, types, attribute values and relation roles are cut to 65 characters, stereotypes to 61;
// descriptions, properties and parameters keep their text. An attribute value "0" becomes "X0".
void Export::NormaliseNames() {
  TextStore* t = &records_.texts;
  for (CLClass& k : records_.classes) {
    Identify(t, &k.Name, 65);
    Identify(t, &k.Stereotype, 61);
  }
  for (CLAttribute& a : records_.attributes) {
    Identify(t, &a.Name, 65);
    Identify(t, &a.Type, 65);
    Identify(t, &a.Value, 65);
    Identify(t, &a.Stereotype, 61);
  }
  for (CLOperation& o : records_.operations) {
    Identify(t, &o.Name, 65);
    Identify(t, &o.ReturnType, 65);
    Identify(t, &o.Stereotype, 61);
  }
  for (CLRelation& r : records_.relations) {
    Identify(t, &r.Role1, 65);
    Identify(t, &r.Role2, 65);
    Identify(t, &r.Name, 65);
  }
}

void Export::ReleaseRecords() {
  // A fresh Records replaces every table and text held; clearing holds_records_ makes
  // WriteNextDiagram answer 0.
  records_ = Records();
  class_count_ = 0;
  relation_count_ = 0;
  holds_records_ = false;
}

int Export::WriteNextDiagram() {
  if (!holds_records_) return 0;
  const int32_t d = diagram_counter_;
  if (d > 0 && !choices_.separate_diagrams) return 0;
  // d runs from 0 to class_count_: the main diagram, then one per class.
  if (d > class_count_) return 0;
  // At d = 51 with last_asked_ 0, the box asks about 50 diagrams written and last_asked_ becomes
  // 50; the next question comes at d = 101. Cancel answers 0 without writing or advancing the
  // counter.
  if (d - last_asked_ > kQuestionEvery) {
    last_asked_ = d - 1;
    if (ImportMessage(boxes_, ContinueText(d - 1), kStyleQuestion) == kIdCancel) return 0;
  }
  std::string folder;
  // A folder failure ends the call before the limit check, so the check waits for a later call.
  if (!SetWorkingFolder(work_, boxes_, &folder)) return 0;
  // Applied once, at the first main diagram written. With 1000 classes and 401 relations, 1401 is
  // over the limit, so a warning is shown, class_count_ becomes the classes kept, and the main and
  // separate diagrams show no associations.
  if (d == 0 && !limit_checked_) {
    limit_checked_ = true;
    if (class_count_ + relation_count_ > kElementLimit) {
      ImportMessage(boxes_, W6007Text(), kStyleWarning);
      class_count_ = static_cast<int64_t>(records_.classes.size());
      records_.relations = std::vector<CLRelation>();
      relation_count_ = 0;
    }

  }
  // On failure the error box carries the status message and diagram_counter_ stays, so this same
  // diagram is the next one.
  Status st = fs_.Write(folder + "bwrite.eif", DiagramText(d));
  if (!st.ok()) {
    ImportMessage(boxes_, E6006Text(st.message()), kStyleError);
    return 0;
  }
  const auto c = static_cast<int64_t>(records_.classes.size());
  // Bar 3 goes to 100 when the main diagram is the only one, to 33 after it otherwise, and to d *
  // 67 / c + 33 after separate diagram d: with 3 classes, d = 1 gives 22 + 33 = 55 and d = 3 gives
  // 100.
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

// Record id n gets symbol id n + 100, the number that association ends refer to. PALETTENAME
// always carries the stereotype text, STEREOTYPE only when its role is mapped. With full false the
// box has no description, lists or annotation.
void Export::AppendClass(std::string* out, const CLClass& k, int32_t record, bool full) const {
  const Choices& c = choices_;
  Field(out, "TYPE", "CLASS");
  Field(out, "RECORD_ID", record);
  Field(out, "SYMBOLID", record + 100);
  out->append(kCrLf);
  const Records& rec = records_;
  const std::string_view stereotype = rec.Text(k.Stereotype);
  Field(out, "PALETTENAME", stereotype);
  out->append(kCrLf);
  Field(out, "LINE_COLOUR", "0");
  Field(out, "TEXT_COLOUR", "0");
  Field(out, "BKG_COLOUR", "12648447");
  out->append(kCrLf);
  Field(out, "TEXT_VISIBILITY", "2");
  if (c.mapped(ClassSTE)) Field(out, "STEREOTYPE", "<<" + std::string(stereotype) + ">>");
  Field(out, "NAME", rec.Text(k.Name));
  out->append(kCrLf);
  if (full) {
    if (c.mapped(ClassDescE)) {
      Field(out, "DESCRIPTION", rec.Text(k.Description));
      out->append(kCrLf);
    }
    bool attr_roles = c.mapped(AttrNameE) || c.mapped(AttrSTE) || c.mapped(AttrTypeE) || c.mapped(AttrValE) ||
                      c.mapped(AttrPropE);
    // Entries share one field, separated by CR LF and closed by a single GS. Each reads
    // <<stereotype>> name: type = value {properties}, with unmapped parts left out, e.g.
    // customer_id: int = X0 {primarykey}.
    if (k.AttributeCount() > 0 && attr_roles) {
      out->append("ATTRIBUTES=");
      bool first = true;
      Records::Walk(k.Attributes, records_.attribute_next, [&](uint32_t i) {
        const CLAttribute& a = records_.attributes[i];
        if (!first) out->append(kCrLf);
        first = false;
        if (c.mapped(AttrSTE)) out->append("<<").append(rec.Text(a.Stereotype)).append(">> ");
        if (c.mapped(AttrNameE)) out->append(rec.Text(a.Name));
        if (c.mapped(AttrTypeE)) out->append(": ").append(rec.Text(a.Type));
        if (c.mapped(AttrValE)) out->append(" = ").append(rec.Text(a.Value));
        if (c.mapped(AttrPropE)) out->append(" {").append(rec.Text(a.Properties)).append("}");
      });
      out->push_back(kGS);
      out->append(kCrLf);
    }
    bool op_roles = c.mapped(OpNameE) || c.mapped(OpSTE) || c.mapped(OpVTE) || c.mapped(OpParamE) ||
                    c.mapped(OpPropE);
    // A mapped parameter role writes the brackets even for empty parameters, as in total():
    // decimal.
    if (k.OperationCount() > 0 && op_roles) {
      out->append("OPERATIONS=");
      bool first = true;
      Records::Walk(k.Operations, records_.operation_next, [&](uint32_t i) {
        const CLOperation& o = records_.operations[i];
        if (!first) out->append(kCrLf);
        first = false;
        if (c.mapped(OpSTE)) out->append("<<").append(rec.Text(o.Stereotype)).append(">> ");
        if (c.mapped(OpNameE)) out->append(rec.Text(o.Name));
        if (c.mapped(OpParamE)) out->append("(").append(rec.Text(o.Parameters)).append(")");
        if (c.mapped(OpVTE)) out->append(": ").append(rec.Text(o.ReturnType));
        if (c.mapped(OpPropE)) out->append(" {").append(rec.Text(o.Properties)).append("}");
      });
      out->push_back(kGS);
      out->append(kCrLf);
    }
    if (c.mapped(ClassPropE)) {
      Field(out, "ANNOTATION", "{" + std::string(rec.Text(k.Properties)) + "}");
      out->append(kCrLf);
    }
  }
  // Slots 1 to 7 all use font 2 except slot 6, which uses font 1, the weight-700 font that
  // DiagramText writes first.
  for (int n = 1; n <= 7; ++n) Field(out, ("FONT_NR" + std::to_string(n)).c_str(), n == 6 ? 1 : 2);
  out->append(kCrLf);
  out->push_back(kRS);
  out->append(kCrLf);
}

// from_box and to_box are symbol ids of class boxes (101 and up), not record ids.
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
  // Each mapped role gets its own line, key=open text close, GS and CR LF; an unmapped role writes
  // nothing.
  auto line = [&](Role role, const char* key, const char* open, TextRef value, const char* close) {
    if (!c.mapped(role)) return;
    out->append(key).push_back('=');
    out->append(open).append(records_.Text(value)).append(close).push_back(kGS);
    out->append(kCrLf);
  };
  line(Role1E, "TEXT", "", r.Role1, "");
  line(Role2E, "TEXT1", "", r.Role2, "");
  line(RelPropE, "ANNOTATION", "{", r.Properties, "}");
  line(RelSTE, "STEREOTYPE", "<<", r.Stereotype, ">>");
  line(RelNameE, "NAME", "", r.Name, "");
  for (int n : {1, 2, 3, 4, 6, 7, 8}) Field(out, ("FONT_NR" + std::to_string(n)).c_str(), 2);
  out->append(kCrLf);
  out->push_back(kRS);
  out->append(kCrLf);
}

// Used by WriteNextDiagram, which keeps d within 0 to class_count_; classes.at checks d - 1
// against the class vector.
std::string Export::DiagramText(int32_t d) const {
  const auto& classes = records_.classes;
  const auto& relations = records_.relations;
  // Once NormaliseNames has run, the name is already an identifier; a 40-character name keeps its
  // first 32 characters.
  std::string title = d == 0 ? "Main" : std::string(records_.Text(classes.at(static_cast<size_t>(d - 1)).Name));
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
    // Class k is record k + 1 and box k + 101. Boxes are full only when no separate diagrams
    // follow to carry the detail.
    for (int32_t k = 0; k < count; ++k) AppendClass(&out, classes[k], k + 1, !choices_.separate_diagrams);
    if (choices_.relations_import) {
      for (size_t j = 0; j < relations.size(); ++j) {
        const CLRelation& r = relations[j];
        // Relation ends are 0-based class indices, so index i is box i + 101; relation j takes
        // record count + 1 + j, after every class.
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
    // An end other than the focus always adds a new box, even for a class already shown. An end
    // equal to the focus keeps box 0, so a self relation of the focus links box 0 to box 0.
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
    // Only box 0, the focus class, is full; box p is record p + 1.
    for (int32_t p = 0; p < box_count; ++p) AppendClass(&out, classes[boxes[p]], p + 1, p == 0);
    // For focus b with relations a-b, b-c and b-b, the ends are 102-101, 101-103 and 101-101, and
    // the associations take the records after the boxes.
    for (size_t q = 0; q < touching.size(); ++q)
      AppendAssociation(&out, *touching[q].relation, box_count + 1 + static_cast<int32_t>(q),
                        101 + touching[q].from_box, 101 + touching[q].to_box);
  }
  AppendFont(&out, 1, 700, false);
  AppendFont(&out, 2, 400, true);
  return out;
}

}  // namespace talvo::dbclimp
