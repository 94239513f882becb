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

struct CLClass {
  std::string Name, Stereotype, Description, Properties, RelationKey;
  /// Positions of this class's rows in the attribute and operation records, in table order.
  /// A row may belong to several classes that carry the same key.
  std::vector<uint32_t> Attributes, Operations;
  int32_t AttributeCount() const { return static_cast<int32_t>(Attributes.size()); }
  int32_t OperationCount() const { return static_cast<int32_t>(Operations.size()); }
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
};

}  // namespace talvo::dbclimp
