#include "clpetal/model.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <exception>
#include <map>
#include <thread>

namespace talvo::clpetal {

using namespace eif;

Kind KindOf(const std::string_view* type) {
  if (type == nullptr) return Kind::kOther;
  static const std::pair<const char*, Kind> kKinds[] = {
      {"CLASS", Kind::kClass},           {"PACKAGE", Kind::kPackage},
      {"ASSOCIATION", Kind::kAssociation}, {"GENER_ROOT", Kind::kGenerRoot},
      {"AGGREG_ROOT", Kind::kAggregRoot}, {"BRANCH", Kind::kBranch},
      {"DEPENDENCY", Kind::kDependency}, {"NOTE", Kind::kNote},
      {"ANCHORLINE", Kind::kAnchorLine}, {"SLOPE_ANCHORLINE", Kind::kSlopeAnchorLine},
      {"FREECOMMENT", Kind::kFreeComment}, {"FONT", Kind::kFont}};
  for (const auto& k : kKinds)
    if (*type == k.first) return k.second;
  return Kind::kOther;
}

int64_t ToInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
  int64_t v = 0;
  size_t digits = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    if (v < (int64_t{1} << 40)) v = v * 10 + (text[i] - '0');
    ++i;
  }
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  if (i == digits || i != text.size()) return 0;
  return neg ? -v : v;
}

void SymbolIndex::Reserve(size_t objects) {
  size_t n = 16;
  while (n < 2 * objects) n *= 2;
  if (n <= slots_.size()) return;
  std::pmr::vector<Slot> old(LargePageResource());
  old.swap(slots_);
  slots_.assign(n, Slot{0, -1});
  mask_ = n - 1;
  used_ = 0;
  for (const Slot& s : old)
    if (s.object >= 0) Insert(s.id, s.object);
}

void SymbolIndex::Insert(int64_t id, int object) {
  if (2 * (used_ + 1) > slots_.size()) Reserve(used_ + 1);
  for (size_t at = Home(id);; at = (at + 1) & mask_) {
    Slot& s = slots_[at];
    if (s.object < 0) {
      s = Slot{id, object};
      ++used_;
      return;
    }
    if (s.id == id) return;
  }
}

int SymbolIndex::Find(int64_t id) const {
  if (slots_.empty()) return -1;
  for (size_t at = Home(id);; at = (at + 1) & mask_) {
    const Slot& s = slots_[at];
    if (s.object < 0) return -1;
    if (s.id == id) return s.object;
  }
}

int64_t Model::Int(int object, int key) const {
  const std::string_view* v = objects[object].fields.Get(key);
  return v ? ToInt(*v) : 0;
}

std::string Model::QualifiedName(int object) const {
  const Object& o = objects[object];
  const std::string_view* name = o.fields.Get(NAME);
  if (name == nullptr) return Unnamed(Int(object, SYMBOLID));
  std::string q = paths[o.kind == Kind::kClass && o.class_path >= 0 ? o.class_path : o.fields.record];
  q += *name;
  return q;
}

namespace {

// A class name with the name of its package, as the class table lists them.
struct NameInPackage {
  std::string_view name, package;
  bool operator==(const NameInPackage& o) const { return name == o.name && package == o.package; }
};
struct NameInPackageHash {
  size_t operator()(const NameInPackage& k) const {
    size_t h = std::hash<std::string_view>()(k.name);
    return h ^ (std::hash<std::string_view>()(k.package) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
  }
};

class Builder {
 public:
  Builder(const std::vector<Record>& records, Model* m, const std::function<void()>& bad_eif,
          size_t bytes_for_two_threads)
      : records_(records), m_(*m), bad_eif_(bad_eif), bytes_for_two_threads_(bytes_for_two_threads) {}

  BuildResult Run() {
    if (records_.empty()) return BuildResult::kNothing;
    if (records_[0].kind != kPackageRecord) return BuildResult::kNothing;
    m_.nodes.assign(records_.size(), Node());
    int end = Walk(0, -1, 0);
    m_.nodes.resize(end);
    ReadRecords(end);
    // Renumbering changes only the numbers of objects and of connection ends, which the paths
    // and resolving the classes and packages never read: a large model does both at once.
    BuildResult resolved = BuildResult::kReady;
    auto resolve = [&] {
      ComputePaths();
      resolved = ResolveClasses();
      if (resolved == BuildResult::kReady) ResolvePackages();
    };
    Together(two_threads_, resolve, [&] { Renumber(); }, [&] {
      Renumber();
      resolve();
    });
    if (resolved != BuildResult::kReady) return resolved;
    CollectRelations();
    if (HasCycle()) return BuildResult::kCycle;
    return BuildResult::kReady;
  }

 private:
  int Level(int r) const { return records_[r].level; }
  int KindAt(int r) const { return records_[r].kind; }

  // Reads the headers and objects of the walked records 0 .. end-1 (the walk takes every record
  // up to the first one it leaves), in their order. A large model is read by two threads: each
  // record's objects have their places in the list beforehand, and the fields of each half go
  // into a block of their own.
  void ReadRecords(int end) {
    size_t bytes = 0;
    for (int r = 0; r < end; ++r) bytes += records_[r].text.size();
    // The records that hold the first half of the text.
    int mid = end;
    two_threads_ = bytes >= bytes_for_two_threads_;
    if (two_threads_) {
      size_t seen = 0;
      for (mid = 0; mid < end && seen < bytes / 2; ++mid) seen += records_[mid].text.size();
    }
    // First each half is cut into objects.
    std::vector<Split> splits(end);
    auto split = [&](int from, int to) {
      for (int r = from; r < to; ++r) splits[r] = SplitText(records_[r].text);
    };
    Together(mid < end, [&] { split(mid, end); }, [&] { split(0, mid); }, [&] { split(0, end); });
    size_t objects = 0;
    for (const Split& s : splits) objects += s.objects.size();
    // Every field ends in a GS: their counts bound the room the fields' lists take. The first
    // block also holds the renumbered values.
    auto room = [&](int from, int to) {
      size_t fields = 0, lists = 0;
      for (int r = from; r < to; ++r) {
        fields += CountSeparators(records_[r].text).gs;
        lists += splits[r].objects.size() + 1;
      }
      return FieldSet::RoomFor(fields + lists) + 4096;
    };
    m_.memory = std::make_unique<std::pmr::monotonic_buffer_resource>(room(0, mid) + objects * 32,
                                                                      LargePageResource());
    if (mid < end)
      m_.more_memory = std::make_unique<std::pmr::monotonic_buffer_resource>(room(mid, end), LargePageResource());
    std::pmr::memory_resource* const first = m_.memory.get();
    std::pmr::memory_resource* const second = mid < end ? m_.more_memory.get() : first;
    m_.headers.clear();
    m_.headers.reserve(end);
    m_.objects.reserve(objects);
    for (int r = 0; r < end; ++r) {
      std::pmr::memory_resource* memory = r < mid ? first : second;
      m_.headers.emplace_back(memory);
      if (splits[r].has_header && !splits[r].objects.empty()) {
        m_.nodes[r].first_object = static_cast<int>(m_.objects.size());
        for (size_t i = 0; i < splits[r].objects.size(); ++i) m_.objects.emplace_back(memory);
        m_.nodes[r].end_object = static_cast<int>(m_.objects.size());
      }
    }
    size_t bad = 0, bad_second = 0;
    Together(mid < end, [&] { bad_second = ReadRange(splits, mid, end); },
             [&] { bad = ReadRange(splits, 0, mid); }, [&] { bad = ReadRange(splits, 0, end); });
    for (size_t i = 0; i < bad + bad_second; ++i) bad_eif_();
  }

  // With `two`, runs `second` on a thread of its own while this one runs `first`; else, or
  // when no thread can be made, runs `all` here.
  // What either throws is thrown here once both have ended.
  template <class Second, class First, class All>
  static void Together(bool two, Second second, First first, All all) {
    std::exception_ptr failed_second;
    std::thread other;
    if (two) {
      try {
        other = std::thread([&] {
          try {
            second();
          } catch (...) {
            failed_second = std::current_exception();
          }
        });
      } catch (...) {
        // No thread: all of it runs here.
      }
    }
    if (!other.joinable()) return all();
    try {
      first();
    } catch (...) {
      other.join();
      throw;
    }
    other.join();
    if (failed_second) std::rethrow_exception(failed_second);
  }

  // Reads the records from .. to-1 into their headers and objects; the number of field lists
  // that break off at a text that is no key.
  size_t ReadRange(const std::vector<Split>& splits, int from, int to) {
    size_t bad = 0;
    for (int r = from; r < to; ++r) {
      const Split& split = splits[r];
      if (!split.has_header) continue;
      if (!ReadFields(split.header, &m_.headers[r])) ++bad;
      m_.headers[r].record = r;
      int o = m_.nodes[r].first_object;
      for (std::string_view text : split.objects) {
        Object& object = m_.objects[o++];
        if (!ReadFields(text, &object.fields)) ++bad;
        object.fields.record = r;
        object.kind = KindOf(object.fields.Get(TYPE));
      }
    }
    return bad;
  }

  int Walk(int s, int parent, int depth) {
    const int n = static_cast<int>(records_.size());
    const int level = Level(s);
    Node& node = m_.nodes[s];
    node.kind = kPackageRecord;
    node.level = level;
    node.parent = parent;
    int pos = s + 1;
    if (pos < n && KindAt(pos) == kClaTableRecord && Level(pos) == level) {
      m_.nodes[pos].kind = kClaTableRecord;
      m_.nodes[pos].level = level;
      m_.nodes[pos].parent = s;
      m_.nodes[s].cla = pos;
      ++pos;
    }
    int first = pos;
    while (pos < n && KindAt(pos) == kPackageRecord && Level(pos) == level + 1 &&
           depth + 1 < kMaxPackageDepth)
      pos = Walk(pos, s, depth + 1);
    if (pos > first) {
      m_.nodes[s].first_package = first;
      m_.nodes[s].end_package = pos;
    }
    first = pos;
    while (pos < n && KindAt(pos) == kClassDiagramRecord && Level(pos) == level + 1) {
      m_.nodes[pos].kind = kClassDiagramRecord;
      m_.nodes[pos].level = level + 1;
      m_.nodes[pos].parent = s;
      ++pos;
    }
    if (pos > first) {
      m_.nodes[s].first_diagram = first;
      m_.nodes[s].end_diagram = pos;
    }
    return pos;
  }

  void ComputePaths() {
    m_.paths.assign(m_.nodes.size(), std::string());
    for (size_t i = 0; i < m_.nodes.size(); ++i) {
      const Node& node = m_.nodes[i];
      if (node.parent < 0) {
        m_.paths[i] = "Logical View::";
      } else if (node.kind == kPackageRecord) {
        std::string& path = m_.paths[i];
        path = m_.paths[node.parent];
        path += m_.headers[i].Value(NAME);
        path += "::";
      } else {
        m_.paths[i] = m_.paths[node.parent];
      }
    }
  }

  // A copy of `text` that lasts as long as the model.
  std::string_view Keep(std::string_view text) {
    char* kept = static_cast<char*>(m_.memory->allocate(text.size(), 1));
    std::memcpy(kept, text.data(), text.size());
    return std::string_view(kept, text.size());
  }

  void Renumber() {
    m_.by_symbol.Reserve(m_.objects.size());
    // What the ends of each connection name, as renumbered; kNoId when the field is absent.
    constexpr int64_t kNoId = INT64_MIN;
    std::vector<std::pair<int64_t, int64_t>> ends(m_.objects.size(), {kNoId, kNoId});
    for (size_t i = 0; i < m_.objects.size(); ++i) {
      FieldSet& f = m_.objects[i].fields;
      int64_t offset = int64_t{32800} * f.record;
      for (int key : {SYMBOLID, FROM_BOX_ID, DESTINATION_BOX_ID}) {
        const std::string_view* v = f.Get(key);
        if (v == nullptr) continue;
        const int64_t id = ToInt(*v) + offset;
        char digits[24];
        auto written = std::to_chars(digits, digits + sizeof digits, id);
        f.SetView(key, Keep(std::string_view(digits, static_cast<size_t>(written.ptr - digits))));
        if (key == SYMBOLID) m_.by_symbol.Insert(id, static_cast<int>(i));
        if (key == FROM_BOX_ID) ends[i].first = id;
        if (key == DESTINATION_BOX_ID) ends[i].second = id;
      }
    }
    // The fields no longer change: what the ends of a connection name is looked up once, by
    // the numbers just written.
    for (size_t i = 0; i < m_.objects.size(); ++i) {
      Object& o = m_.objects[i];
      o.from = ends[i].first == kNoId ? -1 : m_.by_symbol.Find(ends[i].first);
      o.to = ends[i].second == kNoId ? -1 : m_.by_symbol.Find(ends[i].second);
    }
  }

  BuildResult ResolveClasses() {
    struct Entry {
      int canonical = -1;
      int path;  // the record of the table entry
    };
    std::vector<Entry> entries;
    std::unordered_map<NameInPackage, int, NameInPackageHash> by_name;  // -> first entry
    by_name.reserve(m_.objects.size() / 4);
    for (size_t i = 0; i < m_.objects.size(); ++i) {
      const FieldSet& f = m_.objects[i].fields;
      const std::string_view* object = f.Get(OBJECT);
      const std::string_view* name = f.Get(NAME);
      if (object == nullptr || *object != "CLASS" || name == nullptr) continue;
      if (by_name.emplace(NameInPackage{*name, m_.headers[f.record].Value(NAME)},
                          static_cast<int>(entries.size())).second)
        entries.push_back(Entry{-1, f.record});
    }
    for (const Object& o : m_.objects)
      if (o.kind == Kind::kClass && !o.fields.Has(PACKAGE)) return BuildResult::kPackageMissing;
    for (size_t i = 0; i < m_.objects.size(); ++i) {
      Object& o = m_.objects[i];
      if (o.kind != Kind::kClass) continue;
      const std::string_view* name = o.fields.Get(NAME);
      if (name == nullptr) {
        o.canonical_class = static_cast<int>(i);
        continue;
      }
      auto it = by_name.find(NameInPackage{*name, o.fields.Value(PACKAGE)});
      if (it == by_name.end()) return BuildResult::kClassNotInTable;
      Entry& e = entries[it->second];
      if (e.canonical < 0) e.canonical = static_cast<int>(i);
      o.canonical_class = e.canonical;
      o.class_path = e.path;
    }
    return BuildResult::kReady;
  }

  void ResolvePackages() {
    std::unordered_map<std::string_view, int> first;
    for (size_t i = 0; i < m_.objects.size(); ++i) {
      Object& o = m_.objects[i];
      if (o.kind != Kind::kPackage) continue;
      const std::string_view* name = o.fields.Get(NAME);
      if (name == nullptr) {
        o.canonical_package = static_cast<int>(i);
      } else {
        o.canonical_package = first.emplace(*name, static_cast<int>(i)).first->second;
      }
    }
  }

  void CollectRelations() {
    std::unordered_map<int64_t, std::vector<int>> branches;  // FROM_BOX_ID -> branches
    for (size_t i = 0; i < m_.objects.size(); ++i) {
      if (m_.objects[i].kind == Kind::kBranch && m_.objects[i].fields.Has(FROM_BOX_ID))
        branches[m_.Int(static_cast<int>(i), FROM_BOX_ID)].push_back(static_cast<int>(i));
    }
    for (int s = 0; s < static_cast<int>(m_.objects.size()); ++s) {
      if (m_.objects[s].kind != Kind::kGenerRoot) continue;
      int super = m_.Target(s, FROM_BOX_ID);
      if (!m_.IsKind(super, Kind::kClass) || !m_.objects[s].fields.Has(DESTINATION_BOX_ID))
        continue;
      auto it = branches.find(m_.Int(s, DESTINATION_BOX_ID));
      if (it == branches.end()) continue;
      for (int b : it->second) {
        int sub = m_.Target(b, DESTINATION_BOX_ID);
        if (!m_.IsKind(sub, Kind::kClass)) continue;
        m_.relations.push_back(Relation{m_.objects[super].canonical_class,
                                        m_.objects[sub].canonical_class, b, s});
      }
    }
  }

  // Depth-first search with three colours over the canonical classes, keyed by SYMBOLID.
  bool HasCycle() {
    std::unordered_map<int64_t, int> node_of;
    std::vector<int64_t> ids;
    for (size_t i = 0; i < m_.objects.size(); ++i) {
      const Object& o = m_.objects[i];
      if (o.kind != Kind::kClass || o.canonical_class != static_cast<int>(i)) continue;
      int64_t id = m_.Int(static_cast<int>(i), SYMBOLID);
      if (node_of.emplace(id, static_cast<int>(ids.size())).second) ids.push_back(id);
    }
    std::vector<std::vector<int>> edges(ids.size());
    for (const Relation& r : m_.relations) {
      auto a = node_of.find(m_.Int(r.superclass, SYMBOLID));
      auto b = node_of.find(m_.Int(r.subclass, SYMBOLID));
      if (a != node_of.end() && b != node_of.end()) edges[a->second].push_back(b->second);
    }
    enum : char { kWhite, kGrey, kBlack };
    std::vector<char> colour(ids.size(), kWhite);
    std::vector<std::pair<int, size_t>> stack;
    for (size_t start = 0; start < ids.size(); ++start) {
      if (colour[start] != kWhite) continue;
      colour[start] = kGrey;
      stack.emplace_back(static_cast<int>(start), 0);
      while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next < edges[node].size()) {
          int to = edges[node][next++];
          if (colour[to] == kGrey) return true;
          if (colour[to] == kWhite) {
            colour[to] = kGrey;
            stack.emplace_back(to, 0);
          }
        } else {
          colour[node] = kBlack;
          stack.pop_back();
        }
      }
    }
    return false;
  }

  const std::vector<Record>& records_;
  Model& m_;
  const std::function<void()>& bad_eif_;
  const size_t bytes_for_two_threads_;
  bool two_threads_ = false;
};

}  // namespace

BuildResult BuildModel(const std::vector<Record>& records, Model* model,
                       const std::function<void()>& bad_eif, size_t bytes_for_two_threads) {
  return Builder(records, model, bad_eif, bytes_for_two_threads).Run();
}

}  // namespace talvo::clpetal
