/*
 * Turns a model into the text of a class model file by filling the fragments of a parsed template.
 * A Writer walks the node tree from node 0, writing each node's package, class, association and
 * aggregation entries, then the template separator, then the node's diagrams with their views.
 * Every entry opens an Entry cursor over one template section and writes fragments in rising
 * order, with the model's values between them. Index builds the lookups once, Counters number
 * views, diagrams, operations and attributes in writing order, and each view's number is stored on
 * its object so later connections can name their ends. For large models a second Writer makes the
 * diagram entries, handed back through a DiagramPipe in the order both writers reach them.
 */
#include "clpetal/writer.h"

#include <algorithm>
#include <memory>

#include "clpetal/output.h"

namespace talvo::clpetal {

using namespace eif;

namespace {

// One more than the number of newlines: an empty text gives 1 and "a\nb" gives 2.
int LineCount(std::string_view text) {
  return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The form used in the logical association entry; kNone and any unlisted value give an empty
// string.
const char* MultiplicityLogical(Multiplicity m) {
  switch (m) {
    case Multiplicity::kZeroOne: return "0..1";
    case Multiplicity::kMany: return "0..n";
    case Multiplicity::kOne: return "1..1";
    case Multiplicity::kOneMany: return "1..n";
    default: return "";
  }
}
// The form used by view labels; it differs from MultiplicityLogical for the two open-ended
// multiplicities.
const char* MultiplicityView(Multiplicity m) {
  switch (m) {
    case Multiplicity::kZeroOne: return "0..1";
    case Multiplicity::kMany: return "0..*";
    case Multiplicity::kOne: return "1..1";
    case Multiplicity::kOneMany: return "1..*";
    default: return "";
  }
}

// Position keys (x, y, width) of the label of text slot n (-1: TEXT).
struct LabelKeys {
  int x, y, w;
};
// -1 is the plain TEXT slot; 11 and any n not listed fall to slot 11.
LabelKeys KeysOf(int n) {
  switch (n) {
    case -1: return {TEXT_X_POS, TEXT_Y_POS, TEXT_WIDTH};
    case 1: return {TEXT1_X_POS, TEXT1_Y_POS, TEXT1_WIDTH};
    case 2: return {TEXT2_X_POS, TEXT2_Y_POS, TEXT2_WIDTH};
    case 3: return {TEXT3_X_POS, TEXT3_Y_POS, TEXT3_WIDTH};
    case 4: return {TEXT4_X_POS, TEXT4_Y_POS, TEXT4_WIDTH};
    case 5: return {TEXT5_X_POS, TEXT5_Y_POS, TEXT5_WIDTH};
    case 6: return {TEXT6_X_POS, TEXT6_Y_POS, TEXT6_WIDTH};
    case 7: return {TEXT7_X_POS, TEXT7_Y_POS, TEXT7_WIDTH};
    case 8: return {TEXT8_X_POS, TEXT8_Y_POS, TEXT8_WIDTH};
    case 9: return {TEXT9_X_POS, TEXT9_Y_POS, TEXT9_WIDTH};
    case 10: return {TEXT10_X_POS, TEXT10_Y_POS, TEXT10_WIDTH};
    default: return {TEXT11_X_POS, TEXT11_Y_POS, TEXT11_WIDTH};
  }
}

// Indexes kGroups in LabelOf, so the order must stay in step with that table.
enum Group { kNameGroup, kGroup0, kGroup1, kGroup4, kGroup5 };

// Scaled label position of a connection text group.
struct Label {
  // gx is the label's centre x, gy its y and gw its width, each three times the model value.
  int64_t gx, gy, gw;
  int64_t y3;  // the group's y times 3 (same as gy)
};

struct Point {
  int64_t x, y;
};

// The scaled numbers of a CORNER_COORD list, added to `nums`. Empty items (an absent list)
// hold no number.
void ReadNumbers(std::string_view text, std::vector<int64_t>* nums) {
  // Walks comma-separated items, the <= letting the item after the last comma be read. Example:
  // "10, 20,,30" adds 30, 60 and 90, the empty item adding nothing.
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view item = text.substr(start, comma - start);
    if (item.find_first_not_of(" \t") != std::string_view::npos) nums->push_back(ToInt(item) * 3);
    start = comma + 1;
  }
}

// Scaled points of one CORNER_COORD list or of two read as one (joined by a comma), into `pts`
// (`nums` is room for the numbers). A lone trailing number is dropped.
void ReadPoints(std::string_view first, const std::string_view* second, std::vector<int64_t>* nums,
                std::vector<Point>* pts) {
  nums->clear();
  pts->clear();
  ReadNumbers(first, nums);
  if (second) ReadNumbers(*second, nums);
  // Numbers are paired in order and an odd count drops the last. Example: first "1,2" and second
  // "3,4,5" give (3,6) and (9,12) and drop 15.
  for (size_t i = 0; i + 1 < nums->size(); i += 2) pts->push_back(Point{(*nums)[i], (*nums)[i + 1]});
}

// The points of a connection with its first, second and last point kept apart. With fewer
// than two points the missing ones repeat the last one there is (or lie at 0, 0).
struct Path {
  // A reference: the writer reuses points_ for every connection, so a Path must not be used after
  // the next ReadPoints.
  const std::vector<Point>& pts;
  Point p0{0, 0}, p1{0, 0}, pl{0, 0};
  explicit Path(const std::vector<Point>& points) : pts(points) {
    if (!pts.empty()) {
      p0 = pts.front();
      pl = pts.back();
      // With one point p1 repeats p0, so mx and my give that point itself.
      p1 = pts.size() > 1 ? pts[1] : pts[0];
    }
  }
  // Midpoint of the first segment, written as the position of the whole connection; the division
  // truncates toward zero.
  int64_t mx() const { return (p0.x + p1.x) / 2; }
  int64_t my() const { return (p0.y + p1.y) / 2; }
};

// What an entry writes besides plain texts and numbers, each made straight into the output.
struct MultiLineText {  // see MultiLine
  std::string_view text;
};
struct UnnamedId {  // "$UNNAMED$" and the number
  int64_t id;
};
struct NameOf {  // the object's NAME, else it as unnamed by its SYMBOLID
  int object;
};
struct QualifiedNameOf {  // the package path and NAME, else unnamed by SYMBOLID
  int object;
};
struct TextOrUnnamed {  // the object's field `key`, else unnamed by `id`
  int object, key;
  int64_t id;
};
struct PointsText {  // the points of a path from `from` on, one per line
  const Path* path;
  size_t from;
};

// What the writer looks up, made once per file (and shared by the writers of its two parts).
struct WriterIndex {
  // Group numbers come from Add; classes_by_package is indexed by these group numbers, not by
  // objects.
  GroupIndex<std::string_view, TextHash> package_names;  // the PACKAGE of a canonical class
  DenseLists classes_by_package;                          // per group of package_names
  DenseLists uses_by_class;
  DenseLists imports_by_package;
  DenseLists relations_by_sub;
  DenseLists relations_by_record;  // stem and branch in one record
  GroupIndex<std::string_view, TextHash> record_names;  // the NAME of a package record
  DenseLists packages_by_name;                          // per group of record_names
  // True for every branch that a relation uses; ClassLinkEnd leaves those out.
  std::vector<bool> in_relation;                        // per object
};

// What a writer makes: the whole file, or one of its two parts. The logical part (packages,
// classes, their members and relations) counts attributes and operations; the diagram part
// counts views and diagrams and is the only one to read views. So the two can be made at once,
// the diagram entries going into the logical part's text where they belong.
enum class Part { kAll, kLogical, kDiagrams };

// Holds references to the model, template and counters, so all three must outlive it; it also
// writes view numbers back into the model's objects.
class Writer {
 public:
  // A null file keeps the text in memory. Index runs here, so the index is complete before either
  // part starts.
  Writer(Model& m, const Template& t, Counters& c, FileWriter* file)
      : m_(m), template_(t), t_(t, file != nullptr), c_(c), out_(file),
        ix_(std::make_shared<WriterIndex>()) {
    Index();
  }

  // The diagram part writes neither prologue nor epilogue, since its entries end up inside the
  // logical part's text; a model without nodes gives just those two texts.
  Output& Run() {
    if (part_ != Part::kDiagrams) out_.Raw(t_.prologue);
    if (!m_.nodes.empty()) Contents(0, 0);
    if (part_ != Part::kDiagrams) out_.Raw(t_.epilogue);
    return out_;
  }

  /// Makes the logical part here and the diagram part on a thread of its own; without a
  /// thread, the whole file here.
  Output& RunInTwoParts() {
    DiagramPipe pipe;
    // Built before part_ changes; it shares this writer's counters and index and writes into the
    // pipe.
    Writer diagrams(*this, &pipe);
    part_ = Part::kLogical;
    pipe_ = &pipe;
    // On success the diagram entries have been taken into out_ at their places; otherwise both
    // fields are reset and the whole file is made here.
    if (MakeInTwoParts(pipe, diagrams.out_, [&] { diagrams.Run(); }, [&] { Run(); })) return out_;
    part_ = Part::kAll;
    pipe_ = nullptr;
    return Run();
  }

 private:
  // One entry of a section: its own cursor over the section's fragments.
  class Entry {
   public:
    Entry(Writer* w, int section) : w_(w), frags_(w->t_.sections[section]) {}
    // Writes fragment k, skipping those between the cursor and k.
    [[gnu::always_inline]] Entry& F(int k) {
      // Fragments only go forward: a k below the cursor or past the section writes nothing, and
      // the fragments between the cursor and k are never written. After F(2), F(4) writes fragment
      // 4 and drops 3, and a later F(3) writes nothing. F returns the entry either way, so a value
      // streamed after it still goes out.
      if (k >= next_ && k < static_cast<int>(frags_.size())) {
        w_->out_.Raw(frags_[k]);
        next_ = k + 1;
      }
      return *this;
    }
    // A text of the model: every one stands in a quoted string of the template (names,
    // types, values, labels, colours) or holds only digits (identifiers), so all are escaped.
    Entry& operator<<(std::string_view s) {
      w_->out_.AppendEscaped(s);
      return *this;
    }
    // A word of the writer's own ("TRUE", "Public", "0..n", a quote), as it stands.
    Entry& operator<<(const char* s) {
      w_->out_.Append(s);
      return *this;
    }
    Entry& operator<<(int64_t v) {
      w_->out_.AppendNumber(v);
      return *this;
    }
    Entry& operator<<(const MultiLineText& t) {
      w_->out_.AppendMultiLine(t.text);
      return *this;
    }
    Entry& operator<<(const UnnamedId& u) {
      w_->out_.Raw("$UNNAMED$");
      w_->out_.AppendNumber(u.id);
      return *this;
    }
    Entry& operator<<(const NameOf& n) {
      // Without a NAME it writes $UNNAMED$ and the SYMBOLID, so SYMBOLID 7 gives $UNNAMED$7.
      if (const auto name = w_->F(n.object).Get(NAME)) return *this << *name;
      return *this << UnnamedId{w_->Sym(n.object)};
    }
    Entry& operator<<(const QualifiedNameOf& q) {
      const Object& o = w_->m_.objects[q.object];
      const auto name = o.fields.Get(NAME);
      if (!name) return *this << UnnamedId{w_->Sym(q.object)};
      // A class with a class path uses it; other objects, and classes without one, use the path of
      // their record.
      int path = w_->IsClass(q.object) && o.class_path >= 0 ? o.class_path : o.fields.record;
      return *this << w_->m_.paths[path] << *name;
    }
    Entry& operator<<(const TextOrUnnamed& t) {
      if (const auto text = w_->F(t.object).Get(t.key)) return *this << *text;
      return *this << UnnamedId{t.id};
    }
    Entry& operator<<(const PointsText& p) {
      const std::vector<Point>& pts = p.path->pts;
      // One point per line, each after six tabs, with a newline only between points; a from past
      // the end writes nothing.
      for (size_t i = p.from; i < pts.size(); ++i) {
        if (i > p.from) w_->out_.Append("\n");
        w_->out_.Raw("\t\t\t\t\t\t(");
        w_->out_.AppendNumber(pts[i].x);
        w_->out_.Raw(", ");
        w_->out_.AppendNumber(pts[i].y);
        w_->out_.Raw(")");
      }
      return *this;
    }

   private:
    Writer* w_;
    const std::vector<std::string_view>& frags_;
    // The lowest fragment that may still be written.
    int next_ = 0;
  };

  // ---- helpers over the model ----
  const FieldSet& F(int o) const { return m_.objects[o].fields; }
  std::string_view V(int o, int key) const { return F(o).Value(key); }
  bool Has(int o, int key) const { return F(o).Has(key); }
  int64_t I(int o, int key) const { return m_.Int(o, key); }
  int64_t Sym(int o) const { return I(o, SYMBOLID); }
  bool IsClass(int o) const { return m_.IsKind(o, Kind::kClass); }
  bool IsNamedPackage(int o) const { return m_.IsKind(o, Kind::kPackage) && Has(o, NAME); }
  // A negative target, or an object with no view yet, gives 0.
  int View(int o) const { return o >= 0 ? m_.objects[o].view : 0; }
  std::optional<std::string_view> Stereo(int o, int key = STEREOTYPE) const {
    const auto v = F(o).Get(key);
    return v ? ReadStereotype(*v) : std::nullopt;
  }
  // Pre-increment: a view gets the counter's previous value plus 1.
  int64_t NextView() { return ++c_.view; }

  // Each of x, y and w is taken separately from the first slot in the group's order that has the
  // key, else 0, then scaled by 3, with gx at the centre. Example: x 10 and width 41 give gx = (10
  // + 20) * 3 = 90 and gw = 123.
  Label LabelOf(int o, Group g) const {
    static const std::vector<int> kGroups[] = {{6, 7, 8}, {-1, 2}, {1, 3}, {4, 9}, {5, 10}};
    auto first = [&](int LabelKeys::*member) -> int64_t {
      for (int n : kGroups[g]) {
        int key = KeysOf(n).*member;
        if (Has(o, key)) return I(o, key);
      }
      return 0;
    };
    int64_t x = first(&LabelKeys::x), y = first(&LabelKeys::y), w = first(&LabelKeys::w);
    return Label{(x + w / 2) * 3, y * 3, w * 3, y * 3};
  }

  // Properties inside an annotation or role text that carries its braces.
  Properties InnerProperties(std::string_view text) const {
    // Drops the first and last character, the braces; text shorter than two characters gives empty
    // properties.
    if (text.size() < 2) return Properties();
    return ReadProperties(text.substr(1, text.size() - 2));
  }
  const char* Navigable(int o, int key) const {
    const auto v = F(o).Get(key);
    // Only an explicit false makes the end FALSE; a missing text or property gives TRUE.
    if (v && InnerProperties(*v).is_navigable == std::optional<bool>(false)) return "FALSE";
    return "TRUE";
  }

  // Fills every lookup in one pass over the objects and one over the relations, then builds each
  // with its key range: group counts for the name-grouped lists, the object count for per-object
  // lists and the node count for relations_by_record.
  void Index() {
    WriterIndex& ix = *ix_;
    for (size_t i = 0; i < m_.objects.size(); ++i) {
      const Kind kind = m_.kinds[i];
      if (kind != Kind::kClass && kind != Kind::kDependency) continue;
      int o = static_cast<int>(i);
      const Object& obj = m_.objects[i];
      // Only an object that is its own canonical class is listed, so each class appears once under
      // its package.
      if (kind == Kind::kClass && obj.canonical_class == o && Has(o, PACKAGE))
        ix.classes_by_package.Add(ix.package_names.Add(V(o, PACKAGE)), o);
      if (kind == Kind::kDependency) {
        int from = m_.Target(o, FROM_BOX_ID), to = m_.Target(o, DESTINATION_BOX_ID);
        // Keyed by the source's canonical class, so uses from any object of that class gather
        // under one class entry.
        if (IsClass(from) && IsClass(to)) ix.uses_by_class.Add(m_.objects[from].canonical_class, o);
        // An import needs a named package target in another canonical package; a dependency inside
        // one package makes none.
        if (m_.IsKind(from, Kind::kPackage) && IsNamedPackage(to) &&
            m_.objects[to].canonical_package != m_.objects[from].canonical_package)
          ix.imports_by_package.Add(m_.objects[from].canonical_package, o);
      }
    }
    ix.in_relation.assign(m_.objects.size(), false);
    for (size_t r = 0; r < m_.relations.size(); ++r) {
      ix.relations_by_sub.Add(m_.relations[r].subclass, static_cast<int>(r));
      // Branches used by relations are marked so that ClassLinkEnd does not also accept them as
      // plain link ends.
      ix.in_relation[m_.relations[r].branch] = true;
      int record = F(m_.relations[r].branch).record;
      // Only relations whose stem and branch lie in the same record get an inheritance view in
      // that record's diagram.
      if (F(m_.relations[r].stem).record == record)
        ix.relations_by_record.Add(record, static_cast<int>(r));
    }
    ix.classes_by_package.Build(ix.package_names.size());
    ix.uses_by_class.Build(m_.objects.size());
    ix.imports_by_package.Build(m_.objects.size());
    ix.relations_by_sub.Build(m_.objects.size());
    ix.relations_by_record.Build(m_.nodes.size());
    // Nodes are added in rising order, so each name's list is sorted, which the lower_bound in
    // SubPackages relies on.
    for (size_t n = 0; n < m_.nodes.size(); ++n)
      if (m_.nodes[n].kind == kPackageRecord)
        ix.packages_by_name.Add(ix.record_names.Add(m_.headers[n].Value(NAME)),
                                static_cast<int>(n));
    ix.packages_by_name.Build(ix.record_names.size());
  }

  template <class Fn>
  void ForObjects(int node, Fn fn) {
    const Node& n = m_.nodes[node];
    // first_object may be negative, meaning no objects; end_object is exclusive.
    for (int o = std::max(n.first_object, 0); o < n.end_object; ++o) fn(o);
  }
  template <class Fn>
  void ForDiagramObjects(int node, Fn fn) {
    const Node& n = m_.nodes[node];
    for (int d = std::max(n.first_diagram, 0); d < n.end_diagram; ++d) ForObjects(d, fn);
  }

  // ---- document order ----
  void Contents(int node, int depth) {
    // Only a package object that is its own canonical package gets an entry.
    ForObjects(node, [&](int o) {
      if (m_.IsKind(o, Kind::kPackage) && m_.objects[o].canonical_package == o)
        PackageEntry(o, node, depth);
    });
    const Node& n = m_.nodes[node];
    // The diagram part visits the same packages for their subpackages only and then makes the
    // diagrams, reaching them in the same order as the logical part below, so each Take meets the
    // matching EndEntry.
    if (part_ == Part::kDiagrams) {
      Diagram(node);
      for (int d = std::max(n.first_diagram, 0); d < n.end_diagram; ++d) Diagram(d);
      return;
    }
    // Classes are found by the node's NAME, matched against the PACKAGE field of canonical
    // classes.
    if (const auto name = m_.headers[node].Get(NAME))
      for (int o : ix_->classes_by_package.Of(ix_->package_names.Find(*name))) ClassEntry(o);
    // Associations from every diagram of the node, and only those with classes at both ends.
    ForDiagramObjects(node, [&](int o) {
      if (m_.IsKind(o, Kind::kAssociation) && IsClass(m_.Target(o, FROM_BOX_ID)) &&
          IsClass(m_.Target(o, DESTINATION_BOX_ID)))
        AssociationEntry(o);
    });
    ForDiagramObjects(node, [&](int s) {
      if (!m_.IsKind(s, Kind::kAggregRoot) || !IsClass(m_.Target(s, FROM_BOX_ID))) return;
      for (int r : BranchesOf(s))
        if (IsClass(m_.Target(r, DESTINATION_BOX_ID))) AggregationEntry(s, r);
    });
    // The separator stands between a node's logical entries and its diagram entries.
    out_.Raw(t_.separator);
    Diagram(node);
    for (int d = std::max(n.first_diagram, 0); d < n.end_diagram; ++d) Diagram(d);
  }

  // A diagram entry: made here, or made by the diagram part (and taken from it here).
  void Diagram(int node) {
    switch (part_) {
      case Part::kAll:
        DiagramEntry(node);
        return;
      case Part::kLogical:
        // The entry comes from the diagram part through the pipe instead of being made here.
        pipe_->Take(&out_);
        return;
      case Part::kDiagrams:
        DiagramEntry(node);
        // Marks the end of one diagram entry so that the logical part can take it whole.
        out_.EndEntry();
        return;
    }
  }

  DenseLists::Range BranchesOf(int stem) const {
    // A stem without a destination has no branches.
    if (!Has(stem, DESTINATION_BOX_ID)) return DenseLists::Range{nullptr, nullptr};
    return m_.BranchesFrom(I(stem, DESTINATION_BOX_ID));
  }

  // ---- logical sections ----
  void PackageEntry(int b, int node, int depth) {
    if (part_ == Part::kDiagrams) {
      // The diagram part writes no package entry but must still descend into subpackages to reach
      // their diagrams.
      SubPackages(b, node, depth);
      return;
    }
    Entry e(this, kPackageSection);
    e.F(0) << V(b, NAME);
    e.F(1) << V(b, SYMBOLID);
    e.F(2);
    if (Has(b, DESCRIPTION)) e.F(3) << MultiLineText{V(b, DESCRIPTION)};
    // The comma puts the closing fragment in the same condition, so fragments 4 and 5 are both
    // dropped when there is no stereotype.
    if (auto st = Stereo(b)) e.F(4) << *st, e.F(5);
    if (auto imports = ix_->imports_by_package.Of(b); !imports.empty()) {
      e.F(6);
      for (int d : imports) ImportEntry(d, m_.Target(d, DESTINATION_BOX_ID));
      e.F(7);
    }
    e.F(8);
    // F9 stands for the contents when no package record below bears this package's name.
    if (!SubPackages(b, node, depth)) e.F(9);
    e.F(10);
  }

  // The contents of the package records below `node` that bear the name of package object `b`;
  // false when there are none.
  bool SubPackages(int b, int node, int depth) {
    bool any = false;
    const Node& n = m_.nodes[node];
    const DenseLists::Range list = ix_->packages_by_name.Of(ix_->record_names.Find(V(b, NAME)));
    // Records are searched only inside the node's own range from first_package to end_package, and
    // kMaxPackageDepth bounds the recursion.
    if (Has(b, NAME) && !list.empty() && n.first_package >= 0 && depth + 1 < kMaxPackageDepth) {
      // lower_bound skips records before the node's range; the loop stops at the first record past
      // it.
      for (auto it = std::lower_bound(list.begin(), list.end(), n.first_package);
           it != list.end() && *it < n.end_package; ++it) {
        Contents(*it, depth + 1);
        any = true;
      }
    }
    return any;
  }

  void ImportEntry(int d, int t) {
    Entry e(this, kImportSection);
    e.F(0) << V(d, SYMBOLID);
    e.F(1) << QualifiedNameOf{t};
    // The identifier comes from the target's canonical package, not from the target object itself.
    e.F(2) << V(m_.objects[t].canonical_package, SYMBOLID);
    e.F(3);
  }

  void ClassEntry(int c) {
    Entry e(this, kClassSection);
    e.F(0) << NameOf{c};
    e.F(1) << V(c, SYMBOLID);
    e.F(2);
    // Description and annotation share fragment 3, the description first.
    if (Has(c, DESCRIPTION) || Has(c, ANNOTATION)) {
      e.F(3);
      if (Has(c, DESCRIPTION)) e << MultiLineText{V(c, DESCRIPTION)};
      if (Has(c, ANNOTATION)) e << MultiLineText{V(c, ANNOTATION)};
    }
    if (auto st = Stereo(c)) e.F(4) << *st, e.F(5);
    if (auto supers = ix_->relations_by_sub.Of(c); !supers.empty()) {
      e.F(6);
      for (int r : supers) SuperclassEntry(m_.relations[r]);
      e.F(7);
    }
    if (auto uses = ix_->uses_by_class.Of(c); !uses.empty()) {
      e.F(8);
      for (int d : uses) UsesEntry(d, m_.Target(d, DESTINATION_BOX_ID));
      e.F(9);
    }
    if (const auto ops = F(c).Get(OPERATIONS)) {
      // A list that fails to read or reads empty writes no operation block.
      if (ReadOperations(*ops, &operations_) && !operations_.empty()) {
        e.F(10);
        for (const auto& op : operations_) OperationEntry(op);
        e.F(11);
      }
    }
    if (const auto attrs = F(c).Get(ATTRIBUTES)) {
      if (ReadAttributes(*attrs, &attributes_) && !attributes_.empty()) {
        e.F(12);
        for (const auto& a : attributes_) AttributeEntry(a);
        e.F(13);
      }
    }
    // F14 is written only when the annotation's properties mark the class persistent.
    if (Has(c, ANNOTATION) && InnerProperties(V(c, ANNOTATION)).persistent) e.F(14);
    e.F(15);
  }

  void SuperclassEntry(const Relation& rel) {
    Entry e(this, kSuperclassSection);
    // s is the stem, r the branch and p the superclass; the entry's identifier is the branch's.
    int s = rel.stem, r = rel.branch, p = rel.superclass;
    e.F(0) << V(r, SYMBOLID);
    e.F(1);
    TwoTexts(e, 2, s, r);
    e.F(3) << QualifiedNameOf{p};
    e.F(4) << V(p, SYMBOLID);
    e.F(5);
  }

  // The documentation of a stem and its branch behind one fragment.
  void TwoTexts(Entry& e, int k, int s, int r) {
    // With TEXT3 on neither object, fragment k is not written.
    if (!Has(s, TEXT3) && !Has(r, TEXT3)) return;
    e.F(k);
    if (Has(s, TEXT3)) e << MultiLineText{V(s, TEXT3)};
    if (Has(r, TEXT3)) e << MultiLineText{V(r, TEXT3)};
  }

  void UsesEntry(int d, int t) {
    Entry e(this, kUsesSection);
    e.F(0) << V(d, SYMBOLID);
    e.F(1);
    if (Has(d, TEXT3)) e.F(2) << MultiLineText{V(d, TEXT3)};
    // A dependency's stereotype is read from TEXT1, not from STEREOTYPE.
    if (auto st = Stereo(d, TEXT1)) e.F(3) << *st, e.F(4);
    if (Has(d, TEXT2)) e.F(5) << V(d, TEXT2), e.F(6);
    e.F(7) << QualifiedNameOf{t};
    e.F(8) << V(m_.objects[t].canonical_class, SYMBOLID);
    e.F(9);
  }

  void OperationEntry(const Operation& op) {
    // Operation numbers run across the whole file in writing order.
    int64_t id = ++c_.operation;
    Entry e(this, kOperationSection);
    e.F(0) << op.name;
    e.F(1) << id;
    e.F(2);
    if (op.properties) e.F(3) << MultiLineText{*op.properties};
    if (op.stereotype) e.F(4) << *op.stereotype, e.F(5);
    if (op.return_type) e.F(6) << *op.return_type, e.F(7);
    // parameters_ is separate from operations_ because it is filled while operations_ is being
    // iterated.
    if (ReadParameters(op.parameters, &parameters_) && !parameters_.empty()) {
      e.F(8);
      for (const auto& p : parameters_) ParameterEntry(p);
      e.F(9);
    }
    e.F(10) << VisibilityWord(op.visibility);
    e.F(11);
  }

  void ParameterEntry(const Parameter& p) {
    Entry e(this, kParameterSection);
    e.F(0) << p.name;
    e.F(1);
    if (p.type) e.F(2) << *p.type, e.F(3);
    if (p.default_value) e.F(4) << *p.default_value, e.F(5);
    e.F(6);
  }

  void AttributeEntry(const Attribute& a) {
    int64_t id = ++c_.attribute;
    Entry e(this, kAttributeSection);
    e.F(0) << a.name;
    e.F(1);
    // The F2 to F3 block appears only when at least one of the five database properties is set;
    // the raw properties still go into F6.
    if (a.properties) {
      Properties p = ReadProperties(*a.properties);
      if (p.column_type || p.length || p.nulls_ok || p.primary_key || p.unique) {
        e.F(2);
        // Only the column type is written between quotes.
        if (p.column_type) PropertyEntry("ColumnType", *p.column_type, "\"");
        if (p.length) PropertyEntry("Length", *p.length);
        if (p.nulls_ok) PropertyEntry("NullsOK", *p.nulls_ok ? "TRUE" : "FALSE");
        if (p.primary_key) PropertyEntry("PrimaryKey", *p.primary_key ? "TRUE" : "FALSE");
        if (p.unique) PropertyEntry("Unique", *p.unique ? "TRUE" : "FALSE");
        e.F(3);
      }
    }
    // The number is taken at the start, so every attribute uses one whatever it writes.
    e.F(4) << id;
    e.F(5);
    if (a.properties) e.F(6) << MultiLineText{*a.properties};
    if (a.stereotype) e.F(7) << *a.stereotype, e.F(8);
    if (a.type) e.F(9) << *a.type, e.F(10);
    if (a.initial) e.F(11) << *a.initial, e.F(12);
    // Private writes nothing here; every other visibility fills F13 and F14.
    if (a.visibility != Visibility::kPrivate) e.F(13) << VisibilityWord(a.visibility), e.F(14);
    e.F(15);
  }

  // A property and its value, the value between `quote`s.
  template <class Value>
  void PropertyEntry(const char* name, const Value& value, const char* quote = "") {
    Entry e(this, kAttributePropertySection);
    e.F(0) << name;
    e.F(1) << quote << value << quote;
    e.F(2);
  }

  // Uses fragments k to k + 5; an absent qualifier writes none of them.
  void Qualifier(Entry& e, int k, const std::optional<eif::Qualifier>& q, int64_t id) {
    if (!q) return;
    e.F(k) << q->name;
    e.F(k + 1) << id;
    e.F(k + 2);
    if (q->type) e.F(k + 3) << *q->type, e.F(k + 4);
    e.F(k + 5);
  }

  void AssociationEntry(int a) {
    int x = m_.Target(a, FROM_BOX_ID), y = m_.Target(a, DESTINATION_BOX_ID);
    // Role and qualifier identifiers derive from SYMBOLID by fixed offsets, the same ones
    // AssociationView writes: SYMBOLID 42 gives 500000042 for the first role and 1000000042 for
    // the second.
    int64_t sym = Sym(a);
    Entry e(this, kAssociationSection);
    e.F(0) << NameOf{a};
    e.F(1) << V(a, SYMBOLID);
    e.F(2);
    if (Has(a, ANNOTATION)) e.F(3) << MultiLineText{V(a, ANNOTATION)};
    if (auto st = Stereo(a)) e.F(4) << *st, e.F(5);
    e.F(6) << TextOrUnnamed{a, TEXT, sym + 500000000};
    e.F(7) << sym + 500000000;
    e.F(8);
    if (Has(a, TEXT2)) e.F(9) << MultiLineText{V(a, TEXT2)};
    if (Has(a, TEXT)) e.F(10) << V(a, TEXT), e.F(11);
    e.F(12) << QualifiedNameOf{x};
    e.F(13) << V(m_.objects[x].canonical_class, SYMBOLID);
    e.F(14);
    // The first end's qualifier comes from TEXT10, the second's from TEXT9.
    Qualifier(e, 15, ReadQualifier(V(a, TEXT10)), sym + 1800000000);
    Multiplicity m4 = ReadMultiplicity(V(a, TEXT4));
    if (m4 != Multiplicity::kNone) e.F(21) << MultiplicityLogical(m4), e.F(22);
    e.F(23) << Navigable(a, TEXT2);
    // F24 is never written here, since F23 is followed by F25; only aggregations write it.
    e.F(25) << TextOrUnnamed{a, TEXT1, sym + 1000000000};
    e.F(26) << sym + 1000000000;
    e.F(27);
    if (Has(a, TEXT3)) e.F(28) << MultiLineText{V(a, TEXT3)};
    if (Has(a, TEXT1)) e.F(29) << V(a, TEXT1), e.F(30);
    e.F(31) << QualifiedNameOf{y};
    e.F(32) << V(m_.objects[y].canonical_class, SYMBOLID);
    e.F(33);
    Qualifier(e, 34, ReadQualifier(V(a, TEXT9)), sym + 1850000000);
    Multiplicity m5 = ReadMultiplicity(V(a, TEXT5));
    if (m5 != Multiplicity::kNone) e.F(40) << MultiplicityLogical(m5), e.F(41);
    e.F(42) << Navigable(a, TEXT3);
    e.F(43);
  }

  void AggregationEntry(int s, int r) {
    int w = m_.Target(s, FROM_BOX_ID), p = m_.Target(r, DESTINATION_BOX_ID);
    // Identifiers derive from the branch's SYMBOLID, as one entry is written per branch of the
    // root.
    int64_t sym = Sym(r);
    Entry e(this, kAssociationSection);
    e.F(0) << UnnamedId{sym};
    e.F(1) << V(r, SYMBOLID);
    e.F(2);
    // TwoTexts may use fragment 3; the jump to F6 drops fragments 4 and 5, which hold a stereotype
    // in associations.
    TwoTexts(e, 3, s, r);
    e.F(6) << UnnamedId{sym + 500000000};
    e.F(7) << sym + 500000000;
    e.F(8);
    e.F(12) << QualifiedNameOf{w};
    e.F(13) << V(m_.objects[w].canonical_class, SYMBOLID);
    e.F(14);
    e.F(23) << "TRUE";
    e.F(24);
    e.F(25) << UnnamedId{sym + 1000000000};
    e.F(26) << sym + 1000000000;
    e.F(27);
    e.F(31) << QualifiedNameOf{p};
    e.F(32) << V(m_.objects[p].canonical_class, SYMBOLID);
    e.F(33);
    Multiplicity m5 = ReadMultiplicity(V(r, TEXT5));
    if (m5 != Multiplicity::kNone) e.F(40) << MultiplicityLogical(m5), e.F(41);
    e.F(42) << "TRUE";
    e.F(43);
  }

  // ---- diagram sections ----
  void DiagramEntry(int node) {
    // Diagrams are numbered in the order they are written.
    int64_t id = ++c_.diagram;
    const auto layout = m_.headers[node].Get(DGR_LAYOUT);
    int64_t l = layout ? ToInt(*layout) : 0;
    // Layout 2 or 3 gives connector 0, any other layout or none gives 3; every connection view of
    // this diagram writes it.
    connector_ = (l == 2 || l == 3) ? 0 : 3;
    Entry e(this, kDiagramSection);
    e.F(0) << m_.headers[node].Value(NAME);
    e.F(1) << id;
    e.F(2) << m_.headers[node].Value(NAME);
    e.F(3);
    // Package records get package views, all other nodes class diagram views.
    if (m_.nodes[node].kind == kPackageRecord) {
      PackageViews(node);
    } else {
      ClassDiagramViews(node);
    }
    e.F(4);
  }

  // Both ends of the connection must pass the same test.
  bool Ends(int o, bool (Writer::*test)(int) const) const {
    return (this->*test)(m_.Target(o, FROM_BOX_ID)) &&
           (this->*test)(m_.Target(o, DESTINATION_BOX_ID));
  }
  bool NoteOrNamedPackage(int o) const { return m_.IsKind(o, Kind::kNote) || IsNamedPackage(o); }
  bool NoteOrDependency(int o) const {
    return m_.IsKind(o, Kind::kNote) || m_.IsKind(o, Kind::kDependency);
  }
  bool ClassOrNote(int o) const { return IsClass(o) || m_.IsKind(o, Kind::kNote); }
  bool NoteLinkEnd(int o) const {
    return m_.IsKind(o, Kind::kNote) || m_.IsKind(o, Kind::kAssociation) ||
           m_.IsKind(o, Kind::kBranch) || m_.IsKind(o, Kind::kDependency);
  }
  bool ClassLinkEnd(int o) const {
    return IsClass(o) || m_.IsKind(o, Kind::kAssociation) ||
           (m_.IsKind(o, Kind::kBranch) && !ix_->in_relation[o]);
  }

  void PackageViews(int node) {
    // Boxes come first, so each box's view number is stored before any connection names it through
    // View.
    ForObjects(node, [&](int o) { if (IsNamedPackage(o)) PackageView(o); });
    ForObjects(node, [&](int o) { if (m_.IsKind(o, Kind::kNote)) NoteView(o); });
    ForObjects(node, [&](int o) {
      if (!m_.IsKind(o, Kind::kDependency) || !Ends(o, &Writer::IsNamedPackage)) return;
      int a = m_.Target(o, FROM_BOX_ID), b = m_.Target(o, DESTINATION_BOX_ID);
      if (m_.objects[a].canonical_package != m_.objects[b].canonical_package)
        ConnectionView(o, kPackageDependencyViewSection);
    });
    ForObjects(node, [&](int o) {
      if (m_.IsKind(o, Kind::kAnchorLine) && Ends(o, &Writer::NoteOrNamedPackage)) AnchorView(o);
    });
    ForObjects(node, [&](int o) {
      // Kept only when both ends already have a view; View gives 0 for an end without one.
      if (m_.IsKind(o, Kind::kSlopeAnchorLine) && Ends(o, &Writer::NoteOrDependency) &&
          View(m_.Target(o, FROM_BOX_ID)) != 0 && View(m_.Target(o, DESTINATION_BOX_ID)) != 0)
        LinkView(o, kNoteLinkViewSection);
    });
    ForObjects(node, [&](int o) { if (m_.IsKind(o, Kind::kFreeComment)) FreeTextView(o); });
  }

  // Classes and notes get their numbers first, then associations and dependencies, which note
  // links may end at, and the links come last.
  void ClassDiagramViews(int node) {
    ForObjects(node, [&](int o) { if (IsClass(o)) ClassView(o); });
    ForObjects(node, [&](int o) { if (m_.IsKind(o, Kind::kNote)) NoteView(o); });
    ForObjects(node, [&](int o) {
      if (m_.IsKind(o, Kind::kAssociation) && Ends(o, &Writer::IsClass)) AssociationView(o);
    });
    ForObjects(node, [&](int s) {
      if (!m_.IsKind(s, Kind::kAggregRoot) || !IsClass(m_.Target(s, FROM_BOX_ID))) return;
      // Branches of a root may lie in other records; only this node's branches are drawn here.
      for (int r : BranchesOf(s))
        if (F(r).record == node && IsClass(m_.Target(r, DESTINATION_BOX_ID)))
          AggregationView(s, r);
    });
    ForObjects(node, [&](int o) {
      if (m_.IsKind(o, Kind::kAnchorLine) && Ends(o, &Writer::ClassOrNote)) AnchorView(o);
    });
    ForObjects(node, [&](int o) {
      if (m_.IsKind(o, Kind::kDependency) && Ends(o, &Writer::IsClass)) DependencyView(o);
    });
    // Inheritance views come from relations whose stem and branch both lie in this node.
    for (int r : ix_->relations_by_record.Of(node)) InheritanceView(m_.relations[r]);
    ForObjects(node, [&](int o) {
      if (m_.IsKind(o, Kind::kSlopeAnchorLine) && Ends(o, &Writer::NoteLinkEnd))
        LinkView(o, kNoteLinkViewSection);
    });
    ForObjects(node, [&](int o) {
      if (m_.IsKind(o, Kind::kSlopeAnchorLine) && Ends(o, &Writer::ClassLinkEnd))
        LinkView(o, kClassLinkViewSection);
    });
    ForObjects(node, [&](int o) { if (m_.IsKind(o, Kind::kFreeComment)) FreeTextView(o); });
  }

  // Centre of the box, scaled by 3: X_POS 10 and WIDTH 40 give (10 + 20) * 3 = 90.
  int64_t Cx(int o) const { return (I(o, X_POS) + I(o, WIDTH) / 2) * 3; }
  int64_t Cy(int o) const { return (I(o, Y_POS) + I(o, HEIGHT) / 2) * 3; }
  // Label position and width from the scaled box: X_POS 10 gives 39 and WIDTH 40 gives Lw 70.
  int64_t Lx(int o) const { return I(o, X_POS) * 3 + 9; }
  int64_t Ly(int o) const { return I(o, Y_POS) * 3 + 12; }
  int64_t Lw(int o) const { return I(o, WIDTH) * 3 - 50; }

  // Name and stereotype labels of a box: v; lx; ly; BKG_COLOUR; lw behind five fragments.
  void BoxLabel(Entry& e, int k, int o, int64_t v) {
    // All five fragments are written together, so a box label uses k to k + 4.
    e.F(k) << v;
    e.F(k + 1) << Lx(o);
    e.F(k + 2) << Ly(o);
    e.F(k + 3) << V(o, BKG_COLOUR);
    e.F(k + 4) << Lw(o);
  }

  void PackageView(int b) {
    int64_t v = NextView();
    // Stored so that connection views can name this box through View.
    m_.objects[b].view = static_cast<int>(v);
    Entry e(this, kPackageViewSection);
    e.F(0) << QualifiedNameOf{b};
    e.F(1) << v;
    e.F(2) << Cx(b);
    e.F(3) << Cy(b);
    BoxLabel(e, 4, b, v);
    e.F(9) << V(b, NAME);
    e.F(10);
    if (auto st = Stereo(b)) {
      // The stereotype label reuses the package's view number v, as the name label does.
      BoxLabel(e, 11, b, v);
      e.F(16) << *st;
      e.F(17);
    }
    e.F(18) << V(b, LINE_COLOUR);
    e.F(19) << V(b, BKG_COLOUR);
    e.F(20) << V(m_.objects[b].canonical_package, SYMBOLID);
    e.F(21) << I(b, WIDTH) * 3;
    e.F(22) << I(b, HEIGHT) * 3;
    e.F(23);
  }

  void ClassView(int c) {
    int64_t v = NextView();
    m_.objects[c].view = static_cast<int>(v);
    Entry e(this, kClassViewSection);
    e.F(0) << QualifiedNameOf{c};
    e.F(1) << v;
    e.F(2) << Cx(c);
    e.F(3) << Cy(c);
    e.F(4);
    if (Has(c, NAME)) {
      BoxLabel(e, 5, c, v);
      e.F(10) << V(c, NAME);
      e.F(11);
    }
    if (auto st = Stereo(c)) {
      BoxLabel(e, 12, c, v);
      e.F(17) << *st;
      e.F(18);
    }
    e.F(19) << V(c, LINE_COLOUR);
    e.F(20) << V(c, BKG_COLOUR);
    e.F(21) << V(m_.objects[c].canonical_class, SYMBOLID);
    e.F(22) << I(c, WIDTH) * 3;
    e.F(23) << I(c, HEIGHT) * 3;
    e.F(24);
  }

  void NoteView(int n) {
    int64_t v = NextView();
    m_.objects[n].view = static_cast<int>(v);
    std::string_view text = V(n, TEXT);
    Entry e(this, kNoteViewSection);
    e.F(0) << v;
    e.F(1) << Cx(n);
    e.F(2) << Cy(n);
    e.F(3) << v;
    // Text position: the scaled corner plus 12 and 6; the width below is the scaled width less 50.
    e.F(4) << I(n, X_POS) * 3 + 12;
    e.F(5) << I(n, Y_POS) * 3 + 6;
    e.F(6) << V(n, BKG_COLOUR);
    e.F(7) << int64_t{LineCount(text)};
    e.F(8) << I(n, WIDTH) * 3 - 50;
    e.F(9) << MultiLineText{text};
    e.F(10) << V(n, LINE_COLOUR);
    e.F(11) << V(n, BKG_COLOUR);
    e.F(12) << I(n, WIDTH) * 3;
    e.F(13) << I(n, HEIGHT) * 3;
    e.F(14);
  }

  // A text label of an association: next number; parent; gx; gy + 30; 1; gw + 30; text; 60.
  void RoleText(Entry& e, int k, int64_t parent, const Label& g, std::string_view text) {
    // The label takes a fresh view number; parent is the view of its role.
    e.F(k) << NextView();
    e.F(k + 1) << parent;
    e.F(k + 2) << g.gx;
    e.F(k + 3) << g.gy + 30;
    e.F(k + 4) << int64_t{1};
    e.F(k + 5) << g.gw + 30;
    e.F(k + 6) << text;
    e.F(k + 7) << int64_t{60};
    e.F(k + 8);
  }
  // A multiplicity label: number; parent; gx; gy + 30; 15; multiplicity; 54.
  void MultiplicityLabel(Entry& e, int k, int64_t number, int64_t parent, const Label& g,
                         Multiplicity m) {
    // The caller supplies the number, so AggregationView can pass one it reserved.
    e.F(k) << number;
    e.F(k + 1) << parent;
    e.F(k + 2) << g.gx;
    e.F(k + 3) << g.gy + 30;
    e.F(k + 4) << int64_t{15};
    e.F(k + 5) << MultiplicityView(m);
    e.F(k + 6) << int64_t{54};
    e.F(k + 7);
  }

  void AssociationView(int a) {
    int x = m_.Target(a, FROM_BOX_ID), y = m_.Target(a, DESTINATION_BOX_ID);
    // An association uses only its own CORNER_COORD; aggregations and inheritances join the stem's
    // and branch's lists.
    ReadPoints(V(a, CORNER_COORD), nullptr, &numbers_, &points_);
    Path path(points_);
    int64_t sym = Sym(a), mx = path.mx(), my = path.my();
    // Numbers are taken in writing order: c, the name label, the stereotype label, role ra, its
    // text and multiplicity, role rb, its text and multiplicity; a label not written takes no
    // number.
    int64_t c = NextView();
    m_.objects[a].view = static_cast<int>(c);
    Label name = LabelOf(a, kNameGroup);
    Entry e(this, kAssociationViewSection);
    e.F(0) << NameOf{a};
    e.F(1) << c;
    e.F(2) << mx;
    e.F(3) << my;
    e.F(4);
    if (Has(a, NAME)) {
      e.F(5) << NextView();
      e.F(6) << c;
      e.F(7) << name.gx;
      e.F(8) << name.gy + 30;
      e.F(9) << int64_t{1};
      // The name label's width gets no +30, unlike RoleText.
      e.F(10) << name.gw;
      e.F(11) << V(a, NAME);
      e.F(12) << int64_t{60};
      e.F(13);
    }
    auto st = Stereo(a);
    if (st) {
      e.F(14) << NextView();
      e.F(15) << c;
      e.F(16) << name.gx;
      e.F(17) << name.gy + 30;
      e.F(18) << name.gw;
      e.F(19) << *st;
      e.F(20) << int64_t{120};
      e.F(21);
    } else {
      // Written only without a stereotype; with one, F21 is followed by F23 and F22 is dropped.
      e.F(22);
    }
    e.F(23) << V(a, LINE_COLOUR);
    e.F(24) << V(a, SYMBOLID);
    e.F(25) << TextOrUnnamed{a, TEXT, sym + 500000000};
    int64_t ra = NextView();
    e.F(26) << ra;
    e.F(27) << c;
    e.F(28) << path.p0.x;
    e.F(29) << path.p0.y;
    e.F(30);
    // Role text only with TEXT; either way the cursor then jumps to F40.
    if (Has(a, TEXT)) RoleText(e, 31, ra, LabelOf(a, kGroup0), V(a, TEXT));
    e.F(40) << V(a, LINE_COLOUR);
    e.F(41) << sym + 500000000;
    e.F(42) << c;
    // ClassDiagramViews numbers classes before associations, so the end's view is already stored
    // here.
    e.F(43) << int64_t{View(x)};
    e.F(44) << connector_;
    e.F(45) << mx;
    e.F(46) << my;
    e.F(47) << path.p0.x;
    e.F(48) << path.p0.y;
    e.F(49);
    Multiplicity m4 = ReadMultiplicity(V(a, TEXT4));
    if (m4 != Multiplicity::kNone)
      MultiplicityLabel(e, 50, NextView(), ra, LabelOf(a, kGroup4), m4);
    e.F(58) << TextOrUnnamed{a, TEXT1, sym + 1000000000};
    int64_t rb = NextView();
    e.F(59) << rb;
    e.F(60) << c;
    e.F(61) << path.pl.x;
    e.F(62) << path.pl.y;
    e.F(63);
    if (Has(a, TEXT1)) RoleText(e, 64, rb, LabelOf(a, kGroup1), V(a, TEXT1));
    e.F(73) << V(a, LINE_COLOUR);
    e.F(74) << sym + 1000000000;
    ConnectionTail(e, c, View(y), path);
    Multiplicity m5 = ReadMultiplicity(V(a, TEXT5));
    if (m5 != Multiplicity::kNone)
      MultiplicityLabel(e, 86, NextView(), rb, LabelOf(a, kGroup5), m5);
    e.F(94);
  }

  // F75 to F85 of an association or aggregation view.
  void ConnectionTail(Entry& e, int64_t c, int end_view, const Path& path) {
    // The part of the second role shared by associations and aggregations: the other end's view,
    // the connector, the midpoint, the points after the first and the last point.
    e.F(75) << c;
    e.F(76) << int64_t{end_view};
    e.F(77) << connector_;
    e.F(78) << path.mx();
    e.F(79) << path.my();
    // Points from index 1, as the first point already stands in F28 and F47.
    e.F(80) << PointsText{&path, 1};
    e.F(81) << path.mx();
    e.F(82) << path.my();
    e.F(83) << path.pl.x;
    e.F(84) << path.pl.y;
    e.F(85);
  }

  void AggregationView(int s, int r) {
    int w = m_.Target(s, FROM_BOX_ID), p = m_.Target(r, DESTINATION_BOX_ID);
    const std::string_view second = V(r, CORNER_COORD);
    // Stem and branch lists are read as one path, stem first.
    ReadPoints(V(s, CORNER_COORD), &second, &numbers_, &points_);
    Path path(points_);
    int64_t sym = Sym(r);
    int64_t ev = NextView();
    m_.objects[r].view = static_cast<int>(ev);
    // Reserves ev + 1 and ev + 2 for the two roles by moving the counter past them. Example: ev 40
    // gives roles 41 and 42, a multiplicity label 43 and a next view 44, or 43 without a
    // multiplicity.
    c_.view = ev + 2;
    Entry e(this, kAssociationViewSection);
    e.F(0) << UnnamedId{sym};
    e.F(1) << ev;
    e.F(2) << path.mx();
    e.F(3) << path.my();
    e.F(4);
    // F4 then F22 drops the name and stereotype labels, which aggregations never have.
    e.F(22);
    e.F(23) << V(r, LINE_COLOUR);
    e.F(24) << V(r, SYMBOLID);
    e.F(25) << UnnamedId{sym + 500000000};
    e.F(26) << ev + 1;
    e.F(27) << ev;
    e.F(28) << path.p0.x;
    e.F(29) << path.p0.y;
    e.F(30);
    e.F(40) << V(r, LINE_COLOUR);
    e.F(41) << sym + 500000000;
    e.F(42) << ev;
    e.F(43) << int64_t{View(w)};
    e.F(44) << connector_;
    e.F(45) << path.mx();
    e.F(46) << path.my();
    e.F(47) << path.p0.x;
    e.F(48) << path.p0.y;
    e.F(49);
    e.F(58) << UnnamedId{sym + 1000000000};
    e.F(59) << ev + 2;
    e.F(60) << ev;
    e.F(61) << path.pl.x;
    e.F(62) << path.pl.y;
    e.F(63);
    e.F(73) << V(r, LINE_COLOUR);
    e.F(74) << sym + 1000000000;
    ConnectionTail(e, ev, View(p), path);
    Multiplicity m5 = ReadMultiplicity(V(r, TEXT5));
    if (m5 != Multiplicity::kNone) {
      c_.view = ev + 3;
      MultiplicityLabel(e, 86, ev + 3, ev + 2, LabelOf(r, kGroup5), m5);
    }
    e.F(94);
  }

  void AnchorView(int l) {
    int64_t v = NextView();
    m_.objects[l].view = static_cast<int>(v);
    ReadPoints(V(l, CORNER_COORD), nullptr, &numbers_, &points_);
    Path path(points_);
    Entry e(this, kAnchorLineViewSection);
    e.F(0) << V(l, TEXT);
    e.F(1) << v;
    if (Has(l, TEXT)) {
      Label g = LabelOf(l, kGroup0);
      // The label reuses the line's own view number v, and its y is y3 with no +30.
      e.F(2) << v;
      e.F(3) << g.gx;
      e.F(4) << g.y3;
      e.F(5) << int64_t{LineCount(V(l, TEXT))};
      e.F(6) << g.gw;
      e.F(7) << MultiLineText{V(l, TEXT)};
      e.F(8);
    }
    e.F(9) << V(l, LINE_COLOUR);
    e.F(10) << int64_t{View(m_.Target(l, FROM_BOX_ID))};
    e.F(11) << int64_t{View(m_.Target(l, DESTINATION_BOX_ID))};
    e.F(12) << PointsText{&path, 0};
    e.F(13) << connector_;
    e.F(14) << path.p0.x;
    e.F(15) << path.p0.y;
    e.F(16) << path.pl.x;
    e.F(17) << path.pl.y;
    e.F(18);
  }

  // Writes note links and class links alike; section chooses which.
  void LinkView(int l, int section) {
    int64_t v = NextView();
    m_.objects[l].view = static_cast<int>(v);
    ReadPoints(V(l, CORNER_COORD), nullptr, &numbers_, &points_);
    Path path(points_);
    Entry e(this, section);
    e.F(0) << v;
    e.F(1) << V(l, LINE_COLOUR);
    e.F(2) << int64_t{View(m_.Target(l, FROM_BOX_ID))};
    e.F(3) << int64_t{View(m_.Target(l, DESTINATION_BOX_ID))};
    e.F(4) << PointsText{&path, 0};
    e.F(5);
  }

  void FreeTextView(int t) {
    int64_t v = NextView();
    m_.objects[t].view = static_cast<int>(v);
    Entry e(this, kFreeTextViewSection);
    e.F(0) << v;
    e.F(1) << I(t, X_POS) * 3;
    e.F(2) << I(t, Y_POS) * 3;
    e.F(3) << int64_t{LineCount(V(t, TEXT))};
    e.F(4) << I(t, WIDTH) * 3;
    e.F(5) << MultiLineText{V(t, TEXT)};
    e.F(6);
  }

  void DependencyView(int d) {
    int64_t c = NextView();
    m_.objects[d].view = static_cast<int>(c);
    ReadPoints(V(d, CORNER_COORD), nullptr, &numbers_, &points_);
    Path path(points_);
    Entry e(this, kDependencyViewSection);
    e.F(0) << c;
    // The TEXT2 label shares the dependency's number c; the stereotype label, read from TEXT1,
    // takes a new one.
    if (Has(d, TEXT2)) {
      Label g = LabelOf(d, kGroup0);
      e.F(1) << c;
      e.F(2) << g.gx;
      e.F(3) << g.gy + 30;
      e.F(4) << g.gw;
      e.F(5) << V(d, TEXT2);
      e.F(6);
    }
    if (auto st = Stereo(d, TEXT1)) {
      Label g = LabelOf(d, kGroup1);
      e.F(7) << NextView();
      e.F(8) << c;
      e.F(9) << g.gx;
      e.F(10) << g.gy + 30;
      e.F(11) << g.gw;
      e.F(12) << *st;
      e.F(13) << int64_t{120};
      e.F(14);
    } else {
      e.F(15);
    }
    e.F(16) << V(d, LINE_COLOUR);
    e.F(17) << V(d, SYMBOLID);
    e.F(18) << int64_t{View(m_.Target(d, FROM_BOX_ID))};
    e.F(19) << int64_t{View(m_.Target(d, DESTINATION_BOX_ID))};
    e.F(20) << PointsText{&path, 0};
    e.F(21) << connector_;
    e.F(22) << path.p0.x;
    e.F(23) << path.p0.y;
    e.F(24) << path.pl.x;
    e.F(25) << path.pl.y;
    e.F(26);
  }

  void InheritanceView(const Relation& rel) {
    int s = rel.stem, r = rel.branch;
    const std::string_view second = V(r, CORNER_COORD);
    ReadPoints(V(s, CORNER_COORD), &second, &numbers_, &points_);
    // Reversed so the path starts in the branch's list and ends in the stem's, the order of F3
    // (branch destination) and F4 (stem source).
    std::reverse(points_.begin(), points_.end());
    Path path(points_);
    int64_t v = NextView();
    m_.objects[r].view = static_cast<int>(v);
    Entry e(this, kInheritanceViewSection);
    e.F(0) << v;
    e.F(1) << V(r, LINE_COLOUR);
    e.F(2) << V(r, SYMBOLID);
    e.F(3) << int64_t{View(m_.Target(r, DESTINATION_BOX_ID))};
    e.F(4) << int64_t{View(m_.Target(s, FROM_BOX_ID))};
    e.F(5) << PointsText{&path, 0};
    e.F(6) << connector_;
    e.F(7) << path.p0.x;
    e.F(8) << path.p0.y;
    e.F(9) << path.pl.x;
    e.F(10) << path.pl.y;
    e.F(11);
  }

  // Package dependency view: all points.
  void ConnectionView(int d, int section) {
    // Like InheritanceView but with the dependency's own points in their own order.
    int64_t v = NextView();
    m_.objects[d].view = static_cast<int>(v);
    ReadPoints(V(d, CORNER_COORD), nullptr, &numbers_, &points_);
    Path path(points_);
    Entry e(this, section);
    e.F(0) << v;
    e.F(1) << V(d, LINE_COLOUR);
    e.F(2) << V(d, SYMBOLID);
    e.F(3) << int64_t{View(m_.Target(d, FROM_BOX_ID))};
    e.F(4) << int64_t{View(m_.Target(d, DESTINATION_BOX_ID))};
    e.F(5) << PointsText{&path, 0};
    e.F(6) << connector_;
    e.F(7) << path.p0.x;
    e.F(8) << path.p0.y;
    e.F(9) << path.pl.x;
    e.F(10) << path.pl.y;
    e.F(11);
  }

  // The writer of the diagram part of `logical`'s file, into `pipe`.
  Writer(const Writer& logical, DiagramPipe* pipe)
      : m_(logical.m_), template_(logical.template_), t_(template_, logical.out_.crlf()),
        c_(logical.c_), out_(pipe, logical.out_.crlf()), ix_(logical.ix_), part_(Part::kDiagrams),
        pipe_(pipe) {}

  // Not const: the view writers store view numbers into its objects.
  Model& m_;
  const Template& template_;
  const Fragments t_;
  Counters& c_;
  Output out_;
  // Set per diagram by DiagramEntry; 3 until the first diagram.
  int64_t connector_ = 3;
  std::shared_ptr<WriterIndex> ix_;  // shared by the writers of the two parts of a file
  Part part_ = Part::kAll;
  DiagramPipe* pipe_ = nullptr;  // the diagram entries, when the file is made in two parts
  // Room for reading the points of one connection at a time, and the members of one class.
  std::vector<int64_t> numbers_;
  // Reused by every connection; each Path refers into it.
  std::vector<Point> points_;
  std::vector<Operation> operations_;
  std::vector<Parameter> parameters_;  // of one operation
  std::vector<Attribute> attributes_;
};

}  // namespace

// Models with at least objects_for_two_parts objects are made in two parts, so a threshold of 0
// always tries two parts.
std::string WriteModelText(Model& model, const Template& tpl, Counters& counters,
                           size_t objects_for_two_parts) {
  Writer writer(model, tpl, counters, nullptr);
  const bool two = model.objects.size() >= objects_for_two_parts;
  return (two ? writer.RunInTwoParts() : writer.Run()).Take();
}

// Same choice as WriteModelText, but the output goes to file and the result is the status of
// finishing it.
Status WriteModelFile(Model& model, const Template& tpl, Counters& counters, FileWriter& file,
                      size_t objects_for_two_parts) {
  Writer writer(model, tpl, counters, &file);
  const bool two = model.objects.size() >= objects_for_two_parts;
  return (two ? writer.RunInTwoParts() : writer.Run()).Finish();
}

}  // namespace talvo::clpetal
