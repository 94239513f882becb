// The records the import reads from the tables and writes as class diagrams. Their texts live
// one after another in one store, and a record holds where each of its texts lies.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "dbclimp/text_store.h"

namespace talvo::dbclimp {

struct CLAttribute {
  TextRef ClassKey, Name, Stereotype, Type, Value, Properties;
};

struct CLOperation {
  TextRef ClassKey, Name, ReturnType, Stereotype, Parameters, Properties;
};

constexpr uint32_t kNoRow = UINT32_MAX;

/// The attribute (or operation) rows of one key, in table order: the first row, how many there
/// are, and the rest through the links of the record store. Every class of that key shares the
/// one chain, so many classes of one key cost no more than one.
struct RowChain {
  uint32_t first = kNoRow;
  int32_t count = 0;
};

struct CLClass {
  TextRef Name, Stereotype, Description, Properties, RelationKey;
  /// This class's rows of the attribute and operation records.
  RowChain Attributes, Operations;
  int32_t AttributeCount() const { return Attributes.count; }
  int32_t OperationCount() const { return Operations.count; }
};

struct CLRelation {
  int32_t From = -1, To = -1;  // positions of the two classes in the class records
  TextRef Name, Stereotype, Properties, Role1, Role2;
};

/// The records of one import that can be written: the classes that fit in a diagram, the
/// attribute and operation rows of those classes, and the relations while they fit too.
struct Records {
  TextStore texts;
  std::vector<CLClass> classes;
  std::vector<CLAttribute> attributes;
  std::vector<CLOperation> operations;
  std::vector<CLRelation> relations;
  /// For each attribute (operation) row, the next row of the same key, or kNoRow.
  std::vector<uint32_t> attribute_next, operation_next;

  std::string_view Text(TextRef r) const { return texts.View(r); }

  /// Calls `f` with the position of each row of a chain, in table order.
  template <class F>
  static void Walk(const RowChain& chain, const std::vector<uint32_t>& next, F f) {
    for (uint32_t i = chain.first; i != kNoRow; i = next[i]) f(i);
  }
  std::vector<uint32_t> AttributesOf(const CLClass& c) const { return Collect(c.Attributes, attribute_next); }
  std::vector<uint32_t> OperationsOf(const CLClass& c) const { return Collect(c.Operations, operation_next); }

 private:
  static std::vector<uint32_t> Collect(const RowChain& chain, const std::vector<uint32_t>& next) {
    std::vector<uint32_t> out;
    Walk(chain, next, [&](uint32_t i) { out.push_back(i); });
    return out;
  }
};

}  // namespace talvo::dbclimp
