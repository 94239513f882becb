// The records the import reads from the tables and writes as class diagrams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace talvo::dbclimp {

struct CLAttribute {
  std::string ClassKey, Name, Stereotype, Type, Value, Properties;
};

struct CLOperation {
  std::string ClassKey, Name, ReturnType, Stereotype, Parameters, Properties;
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
  std::string Name, Stereotype, Description, Properties, RelationKey;
  /// This class's rows of the attribute and operation records.
  RowChain Attributes, Operations;
  int32_t AttributeCount() const { return Attributes.count; }
  int32_t OperationCount() const { return Operations.count; }
};

struct CLRelation {
  int32_t From = -1, To = -1;  // positions of the two classes in the class records
  std::string Name, Stereotype, Properties, Role1, Role2;
};

/// The records of one import; the counts C, A, O and R are the sizes of the vectors.
struct Records {
  std::vector<CLClass> classes;
  std::vector<CLAttribute> attributes;
  std::vector<CLOperation> operations;
  std::vector<CLRelation> relations;
  /// For each attribute (operation) row, the next row of the same key, or kNoRow.
  std::vector<uint32_t> attribute_next, operation_next;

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
