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

Kind KindOf(std::optional<std::string_view> type) {
  if (!type) return Kind::kOther;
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

void SymbolIndex::Reserve(size_t ids) {
  // At most 7 slots in 10 taken.
  size_t n = 16;
  while (7 * n < 10 * ids) n *= 2;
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
  if (10 * (used_ + 1) > 7 * slots_.size()) Reserve(used_ + 1);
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

int64_t Model::FieldInt(int object, int key) const {
  const auto v = objects[object].fields.Get(key);
  return v ? ToInt(*v) : 0;
}

std::string Model::QualifiedName(int object) const {
  const Object& o = objects[object];
  const auto name = o.fields.Get(NAME);
  if (!name) return Unnamed(Int(object, SYMBOLID));
  const bool in_table = kinds[object] == Kind::kClass && o.class_path >= 0;
  std::string q(paths[in_table ? o.class_path : o.fields.record]);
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
  uint64_t operator()(const NameInPackage& k) const {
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
    // Each of these writes what none of the others reads (the ends of connections, the paths,
    // the canonical packages, the canonical classes): a large model resolves its classes on a
    // thread of their own.
    BuildResult resolved = BuildResult::kReady;
    Together(
        two_threads_, [&] { resolved = ResolveClasses(); },
        [&] {
          Renumber();
          ComputePaths();
          ResolvePackages();
        },
        [&] {
          Renumber();
          ComputePaths();
          resolved = ResolveClasses();
          if (resolved == BuildResult::kReady) ResolvePackages();
        });
    if (resolved != BuildResult::kReady) return resolved;
    CollectRelations();
    if (HasCycle()) return BuildResult::kCycle;
    return BuildResult::kReady;
  }

 private:
  int Level(int r) const { return records_[r].level; }
  int KindAt(int r) const { return records_[r].kind; }

  // A record cut into its header and objects; the objects' views lie in the list of its half.
  struct RecordSplit {
    bool has_header = false;
    int half = 0;  // the list that holds the views of its objects
    std::string_view header;
    size_t first = 0, count = 0;
  };
  using Views = std::pmr::vector<std::string_view>;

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
    // First each half is cut into objects. An object follows every RS, or the header: the
    // separators bound the room that the views of the objects take, and the fields' lists.
    std::vector<RecordSplit, LargeAllocator<RecordSplit>> splits(end);
    Views views[2] = {Views(LargePageResource()), Views(LargePageResource())};
    size_t fields[2] = {0, 0};
    auto split = [&](int half, int from, int to) {
      std::vector<Separators> counts(to - from);
      size_t objects = 0;
      for (int r = from; r < to; ++r) {
        counts[r - from] = CountSeparators(records_[r].text);
        objects += counts[r - from].rs + 1;
        fields[half] += counts[r - from].gs;
      }
      Views& list = views[half];
      list.reserve(objects);
      for (int r = from; r < to; ++r) {
        RecordSplit& s = splits[r];
        s.half = half;
        s.first = list.size();
        s.has_header = SplitText(records_[r].text, &s.header,
                                 [&](std::string_view object) { list.push_back(object); });
        s.count = list.size() - s.first;
        fields[half] += s.count + 1;
      }
    };
    Together(mid < end, [&] { split(1, mid, end); }, [&] { split(0, 0, mid); },
             [&] { split(0, 0, end); });
    size_t objects = views[0].size() + views[1].size();
    // Every field ends in a GS: the counts bound the room the fields' lists take. Each block
    // also holds the renumbered values of its half.
    m_.memory = std::make_unique<std::pmr::monotonic_buffer_resource>(
        FieldSet::RoomFor(fields[0]) + 4096 + views[0].size() * 32, LargePageResource());
    if (mid < end)
      m_.more_memory = std::make_unique<std::pmr::monotonic_buffer_resource>(
          FieldSet::RoomFor(fields[1]) + 4096 + views[1].size() * 32, LargePageResource());
    std::pmr::memory_resource* const first = m_.memory.get();
    std::pmr::memory_resource* const second = mid < end ? m_.more_memory.get() : first;
    m_.headers.clear();
    m_.headers.reserve(end);
    m_.objects.reserve(objects);
    for (int r = 0; r < end; ++r) {
      std::pmr::memory_resource* memory = r < mid ? first : second;
      m_.headers.emplace_back(memory);
      if (splits[r].has_header && splits[r].count > 0) {
        m_.nodes[r].first_object = static_cast<int>(m_.objects.size());
        for (size_t i = 0; i < splits[r].count; ++i) m_.objects.emplace_back(memory);
        m_.nodes[r].end_object = static_cast<int>(m_.objects.size());
      }
    }
    // The class table's entries lie in its records, the classes in the diagrams' (room for more
    // is made as they come).
    size_t table_objects[2] = {0, 0}, diagram_objects[2] = {0, 0};
    for (int r = 0; r < end; ++r) {
      const RecordSplit& s = splits[r];
      if (m_.nodes[r].kind == kClaTableRecord) table_objects[s.half] += s.count;
      if (m_.nodes[r].kind == kClassDiagramRecord) diagram_objects[s.half] += s.count;
    }
    for (int h = 0; h < 2; ++h) {
      class_keys_[h].entries.reserve(table_objects[h]);
      class_keys_[h].classes.reserve(diagram_objects[h]);
    }
    size_t bad = 0, bad_second = 0;
    m_.kinds.assign(objects, Kind::kOther);
    m_.numbers.assign(objects, Model::Numbers());
    // The class table's entries and the classes, as each half finds them.
    auto read = [&](int from, int to, ClassKeys* keys) {
      size_t bad_lists = 0;
      FieldSet scratch;
      for (int r = from; r < to; ++r) {
        const RecordSplit& split = splits[r];
        if (!split.has_header) continue;
        if (!ReadFields(split.header, &m_.headers[r], &scratch)) ++bad_lists;
        m_.headers[r].record = r;
        std::pmr::memory_resource* memory = r < mid ? first : second;
        int o = m_.nodes[r].first_object;
        for (size_t i = split.first; i < split.first + split.count; ++i, ++o) {
          Object& object = m_.objects[o];
          if (!ReadFields(views[split.half][i], &object.fields, &scratch)) ++bad_lists;
          object.fields.record = r;
          const Kind kind = KindOf(object.fields.Get(TYPE));
          m_.kinds[o] = kind;
          KeepClassKeys(object.fields, o, kind, keys);
          RenumberObject(object.fields, r, memory, &m_.numbers[o]);
        }
      }
      return bad_lists;
    };
    Together(mid < end, [&] { bad_second = read(mid, end, &class_keys_[1]); },
             [&] { bad = read(0, mid, &class_keys_[0]); },
             [&] { bad = read(0, end, &class_keys_[0]); });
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

  // The package path of every node, one after the other in one block: a package's path is its
  // parent's, its name and "::".
  void ComputePaths() {
    static constexpr std::string_view kRoot = "Logical View::";
    const size_t n = m_.nodes.size();
    std::vector<size_t, LargeAllocator<size_t>> length(n);
    size_t total = 0;
    for (size_t i = 0; i < n; ++i) {
      const Node& node = m_.nodes[i];
      if (node.parent < 0)
        length[i] = kRoot.size();
      else if (node.kind == kPackageRecord)
        length[i] = length[node.parent] + m_.headers[i].Value(NAME).size() + 2;
      else
        length[i] = length[node.parent];
      total += length[i];
    }
    m_.path_text.resize(total);
    m_.paths.assign(n, std::string_view());
    char* at = m_.path_text.data();
    for (size_t i = 0; i < n; ++i) {
      const Node& node = m_.nodes[i];
      char* const start = at;
      if (node.parent < 0) {
        std::memcpy(at, kRoot.data(), kRoot.size());
      } else {
        const std::string_view parent = m_.paths[node.parent];
        if (!parent.empty()) std::memcpy(at, parent.data(), parent.size());
        if (node.kind == kPackageRecord) {
          const std::string_view name = m_.headers[i].Value(NAME);
          if (!name.empty()) std::memcpy(at + parent.size(), name.data(), name.size());
          std::memcpy(at + parent.size() + name.size(), "::", 2);
        }
      }
      at += length[i];
      m_.paths[i] = std::string_view(start, length[i]);
    }
  }

  // Renumbers the SYMBOLID of an object and what its ends name by the object's record, in its
  // fields (the new texts lie in `memory`) and in `numbers`.
  static void RenumberObject(FieldSet& f, int record, std::pmr::memory_resource* memory,
                             Model::Numbers* numbers) {
    const int64_t offset = int64_t{32800} * record;
    for (int key : {SYMBOLID, FROM_BOX_ID, DESTINATION_BOX_ID}) {
      const auto v = f.Get(key);
      if (!v) continue;
      const int64_t id = ToInt(*v) + offset;
      char digits[24];
      const char* const digits_end = std::to_chars(digits, digits + sizeof digits, id).ptr;
      const size_t n = static_cast<size_t>(digits_end - digits);
      char* kept = static_cast<char*>(memory->allocate(n, 1));
      std::memcpy(kept, digits, n);
      f.SetView(key, std::string_view(kept, n));
      (key == SYMBOLID ? numbers->symbol : key == FROM_BOX_ID ? numbers->from : numbers->to) = id;
    }
  }

  // Indexes the renumbered SYMBOLIDs (the first object of each) and looks up what the ends of
  // each connection name.
  void Renumber() {
    size_t symbols = 0;
    for (const Model::Numbers& n : m_.numbers) symbols += n.symbol != Model::kNoNumber;
    m_.by_symbol.Reserve(symbols);
    for (size_t i = 0; i < m_.objects.size(); ++i)
      if (m_.numbers[i].symbol != Model::kNoNumber)
        m_.by_symbol.Insert(m_.numbers[i].symbol, static_cast<int>(i));
    for (size_t i = 0; i < m_.objects.size(); ++i) {
      Object& o = m_.objects[i];
      const Model::Numbers& n = m_.numbers[i];
      o.from = n.from == Model::kNoNumber ? -1 : m_.by_symbol.Find(n.from);
      o.to = n.to == Model::kNoNumber ? -1 : m_.by_symbol.Find(n.to);
    }
  }

  // A class name with the name of its package, and its hash, taken while the object is read:
  // for the entries of the class table (the package is their record's) and for the classes.
  struct ClassKey {
    int object;
    bool named, in_package;  // a class's NAME and PACKAGE are there
    NameInPackage key;
    uint64_t hash;
  };
  struct ClassKeys {
    std::vector<ClassKey, LargeAllocator<ClassKey>> entries, classes;
  };
  void KeepClassKeys(const FieldSet& f, int o, Kind kind, ClassKeys* keys) const {
    const auto table = f.Get(OBJECT);
    const auto name = f.Get(NAME);
    if (table && *table == "CLASS" && name) {
      const NameInPackage key{*name, m_.headers[f.record].Value(NAME)};
      keys->entries.push_back(ClassKey{o, true, true, key, NameInPackageHash()(key)});
    }
    if (kind == Kind::kClass) {
      const auto package = f.Get(PACKAGE);
      const NameInPackage key{name.value_or(std::string_view()),
                              package.value_or(std::string_view())};
      keys->classes.push_back(ClassKey{o, name.has_value(), package.has_value(), key,
                                       name ? NameInPackageHash()(key) : 0});
    }
  }

  BuildResult ResolveClasses() {
    struct Entry {
      int canonical = -1;
      int path;  // the record of the table entry
    };
    std::vector<Entry, LargeAllocator<Entry>> entries;  // per group of by_name: its first entry
    GroupIndex<NameInPackage, NameInPackageHash> by_name;
    by_name.Reserve(class_keys_[0].entries.size() + class_keys_[1].entries.size());
    for (const ClassKeys& half : class_keys_) {
      for (const ClassKey& k : half.entries) {
        if (by_name.Add(k.key, k.hash) == static_cast<int>(entries.size()))
          entries.push_back(Entry{-1, m_.objects[k.object].fields.record});
      }
    }
    for (const ClassKeys& half : class_keys_)
      for (const ClassKey& k : half.classes)
        if (!k.in_package) return BuildResult::kPackageMissing;
    for (const ClassKeys& half : class_keys_) {
      for (const ClassKey& k : half.classes) {
        Object& o = m_.objects[k.object];
        if (!k.named) {
          o.canonical_class = k.object;
          continue;
        }
        const int entry = by_name.Find(k.key, k.hash);
        if (entry < 0) return BuildResult::kClassNotInTable;
        Entry& e = entries[entry];
        if (e.canonical < 0) e.canonical = k.object;
        o.canonical_class = e.canonical;
        o.class_path = e.path;
      }
    }
    return BuildResult::kReady;
  }

  void ResolvePackages() {
    FirstIndex<std::string_view, TextHash> by_name;  // the first package of each name
    for (size_t i = 0; i < m_.objects.size(); ++i) {
      if (m_.kinds[i] != Kind::kPackage) continue;
      Object& o = m_.objects[i];
      const auto name = o.fields.Get(NAME);
      o.canonical_package = name ? by_name.Add(*name, static_cast<int>(i)) : static_cast<int>(i);
    }
  }

  void CollectRelations() {
    for (int i = 0; i < static_cast<int>(m_.objects.size()); ++i) {
      if (m_.kinds[i] == Kind::kBranch && m_.numbers[i].from != Model::kNoNumber)
        m_.branches.Add(m_.branch_from.Add(m_.Int(i, FROM_BOX_ID)), i);
    }
    m_.branches.Build(m_.branch_from.size());
    for (int s = 0; s < static_cast<int>(m_.objects.size()); ++s) {
      if (m_.kinds[s] != Kind::kGenerRoot) continue;
      int super = m_.Target(s, FROM_BOX_ID);
      if (!m_.IsKind(super, Kind::kClass) || m_.numbers[s].to == Model::kNoNumber) continue;
      for (int b : m_.BranchesFrom(m_.Int(s, DESTINATION_BOX_ID))) {
        int sub = m_.Target(b, DESTINATION_BOX_ID);
        if (!m_.IsKind(sub, Kind::kClass)) continue;
        m_.relations.push_back(Relation{m_.objects[super].canonical_class,
                                        m_.objects[sub].canonical_class, b, s});
      }
    }
  }

  // Depth-first search with three colours over the canonical classes, keyed by SYMBOLID.
  bool HasCycle() {
    GroupIndex<int64_t, IdHash> node_of;  // a node per SYMBOLID
    for (size_t i = 0; i < m_.objects.size(); ++i) {
      if (m_.kinds[i] != Kind::kClass || m_.objects[i].canonical_class != static_cast<int>(i))
        continue;
      node_of.Add(m_.Int(static_cast<int>(i), SYMBOLID));
    }
    const size_t nodes = node_of.size();
    DenseLists edges;
    for (const Relation& r : m_.relations) {
      const int a = node_of.Find(m_.Int(r.superclass, SYMBOLID));
      const int b = node_of.Find(m_.Int(r.subclass, SYMBOLID));
      if (a >= 0 && b >= 0) edges.Add(a, b);
    }
    edges.Build(nodes);
    enum : char { kWhite, kGrey, kBlack };
    std::vector<char, LargeAllocator<char>> colour(nodes, kWhite);
    std::vector<std::pair<int, size_t>> stack;  // a node and its next edge
    for (size_t start = 0; start < nodes; ++start) {
      if (colour[start] != kWhite) continue;
      colour[start] = kGrey;
      stack.emplace_back(static_cast<int>(start), 0);
      while (!stack.empty()) {
        auto& [node, next] = stack.back();
        const DenseLists::Range out = edges.Of(node);
        if (next < static_cast<size_t>(out.end() - out.begin())) {
          int to = out.begin()[next++];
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
  ClassKeys class_keys_[2];  // per half of the records
};

}  // namespace

BuildResult BuildModel(const std::vector<Record>& records, Model* model,
                       const std::function<void()>& bad_eif, size_t bytes_for_two_threads) {
  return Builder(records, model, bad_eif, bytes_for_two_threads).Run();
}

}  // namespace talvo::clpetal
