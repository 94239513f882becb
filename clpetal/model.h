// The class model built from the records of one export: the record tree, the object table,
// package paths, the owning classes and packages, and the generalisation relations.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/index.h"
#include "common/eif/eif.h"
#include "common/large_memory.h"

namespace talvo::clpetal {

enum RecordKind : int { kClassDiagramRecord = 1, kPackageRecord = 4, kClaTableRecord = 8 };

struct Record {
  int16_t level = 0;  // relative to the first header's level
  int8_t kind = 0;
  std::string_view text;  // up to and including its end mark, kept by whoever stores the
                          // records; the model's fields view it
};

/// Object kinds, from the TYPE field (capitals only).
enum class Kind : uint8_t {
  kOther, kClass, kPackage, kAssociation, kGenerRoot, kAggregRoot, kBranch, kDependency, kNote,
  kAnchorLine, kSlopeAnchorLine, kFreeComment, kFont
};
Kind KindOf(std::optional<std::string_view> type);

struct Node {
  int kind = 0;
  int level = 0;
  int parent = -1;
  int first_object = -1, end_object = -1;
  int first_package = -1, end_package = -1;  // package subtrees
  int cla = -1;
  int first_diagram = -1, end_diagram = -1;  // class diagram nodes
};

struct Object {
  Object() = default;
  explicit Object(std::pmr::memory_resource* memory) : fields(memory) {}

  eif::FieldSet fields;
  int view = 0;
  int canonical_class = -1;
  int class_path = -1;  // the record whose package path qualifies the class's name
  int canonical_package = -1;
  int from = -1, to = -1;  // the objects its FROM_BOX_ID and DESTINATION_BOX_ID name
};

struct Relation {
  int superclass, subclass, branch, stem;  // object indexes
};

/// Package nesting deeper than this ends the walk, so that neither the walk nor the writer can
/// exhaust the stack of the host's thread.
constexpr int kMaxPackageDepth = 100;

/// Renumbered SYMBOLIDs and the first object that has each: open addressing in one block,
/// sized once for the ids.
class SymbolIndex {
 public:
  void Reserve(size_t ids);
  /// Keeps the first object of an id.
  void Insert(int64_t id, int object);
  /// The object, or -1.
  int Find(int64_t id) const;

 private:
  struct Slot {
    int64_t id;
    int object;  // -1: free
  };
  size_t Home(int64_t id) const { return static_cast<size_t>(IdHash()(id)) & mask_; }
  std::pmr::vector<Slot> slots_{LargePageResource()};
  size_t mask_ = 0;
  size_t used_ = 0;
};

struct Model {
  // The fields' lists and the renumbered values, in large blocks that are given back at once.
  // Declared first: it outlives everything that lies in it.
  std::unique_ptr<std::pmr::monotonic_buffer_resource> memory;
  // The same for the records read by a second thread.
  std::unique_ptr<std::pmr::monotonic_buffer_resource> more_memory;
  std::pmr::vector<eif::FieldSet> headers{LargePageResource()};  // per walked record
  std::vector<Node, LargeAllocator<Node>> nodes;                  // per walked record
  std::vector<std::string_view, LargeAllocator<std::string_view>> paths;  // package path per node
  std::vector<char, LargeAllocator<char>> path_text;                     // what the paths view
  std::pmr::vector<Object> objects{LargePageResource()};
  std::vector<Kind, LargeAllocator<Kind>> kinds;  // per object, apart: many walks look only at them
  // The renumbered SYMBOLID, FROM_BOX_ID and DESTINATION_BOX_ID of each object, kept when
  // renumbering writes them; kNoNumber when the field is absent.
  static constexpr int64_t kNoNumber = INT64_MIN;
  struct Numbers {
    int64_t symbol = kNoNumber, from = kNoNumber, to = kNoNumber;
  };
  std::vector<Numbers, LargeAllocator<Numbers>> numbers;
  std::vector<Relation, LargeAllocator<Relation>> relations;
  SymbolIndex by_symbol;  // renumbered SYMBOLID -> first object
  // The branches by the renumbered FROM_BOX_ID they have, in object order.
  GroupIndex<int64_t, IdHash> branch_from;
  DenseLists branches;  // per group of branch_from

  /// The branches whose FROM_BOX_ID is `id`, in object order.
  DenseLists::Range BranchesFrom(int64_t id) const { return branches.Of(branch_from.Find(id)); }

  /// The object that FROM_BOX_ID or DESTINATION_BOX_ID of `object` names by its SYMBOLID, or
  /// -1: looked up once, when the model is built.
  int Target(int object, int key) const {
    if (key == eif::FROM_BOX_ID) return objects[object].from;
    if (key == eif::DESTINATION_BOX_ID) return objects[object].to;
    return -1;
  }
  bool IsKind(int object, Kind kind) const {
    return object >= 0 && kinds[object] == kind;
  }
  /// A field read as an integer (0 when absent or not a number).
  int64_t Int(int object, int key) const {
    // The text of a number reads back as the number unless the number is too large for the
    // reader (ToInt), or absent.
    constexpr int64_t kExact = int64_t{1} << 40;
    if (static_cast<size_t>(object) < numbers.size()) {
      const Numbers& n = numbers[object];
      const int64_t v = key == eif::SYMBOLID      ? n.symbol
                        : key == eif::FROM_BOX_ID ? n.from
                        : key == eif::DESTINATION_BOX_ID ? n.to
                                                         : kNoNumber;
      if (v > -kExact && v < kExact) return v;
    }
    return FieldInt(object, key);
  }
  int64_t FieldInt(int object, int key) const;
  /// "$UNNAMED$" and the SYMBOLID, or the qualified name.
  std::string QualifiedName(int object) const;
  std::string Unnamed(int64_t id) const { return "$UNNAMED$" + std::to_string(id); }
};

enum class BuildResult { kNothing, kReady, kPackageMissing, kClassNotInTable, kCycle };

/// Models of this much text or more are read by two threads.
constexpr size_t kBytesForTwoThreads = size_t{1} << 20;

/// Builds the model from the stored records, which must outlive it (its fields view their
/// texts). `bad_eif` is called once per header or object whose fields break off at a text
/// that is no key.
BuildResult BuildModel(const std::vector<Record>& records, Model* model,
                       const std::function<void()>& bad_eif,
                       size_t bytes_for_two_threads = kBytesForTwoThreads);

/// Integer value of a decimal text as the readers take it (0 when it is none).
int64_t ToInt(std::string_view text);

}  // namespace talvo::clpetal
