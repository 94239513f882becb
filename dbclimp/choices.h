// What the user chose in the three dialogs, kept for the whole life of the loaded library:
// the database, the tables, the column roles and the two import options.
#pragma once

#include <array>
#include <string>

namespace talvo::dbclimp {

/// The tabs of the mapping dialog, one per table.
enum Tab { kClassesTab, kAttributesTab, kOperationsTab, kRelationsTab, kTabCount };

/// The column roles, in the order of the mapping dialog's tabs.
enum Role {
  ClassNameE, ClassSTE, ClassPropE, ClassDescE, AttrIDE, OpIDE, RelIDE,
  AttrIDE2, AttrNameE, AttrSTE, AttrTypeE, AttrValE, AttrPropE,
  OpIDE2, OpNameE, OpSTE, OpVTE, OpParamE, OpPropE,
  FromE, ToE, Role1E, Role2E, RelNameE, RelSTE, RelPropE,
  kRoleCount
};

/// When a role must be mapped before Import is enabled.
enum class Required { kNo, kAlways, kWithAttributes, kWithOperations, kWithRelations };

struct RoleInfo {
  const char* field;         // the role field's name, e.g. "ClassNameE"
  const char* button;        // its button, e.g. "ClassNameB"
  const char* caption;       // the button's caption, e.g. "Name >>"
  const char* label;         // the role field's label
  const char* del;           // its "Del" button, nullptr for a required role
  Tab tab;
  Required required;
  bool starts_disabled;      // the class-side keys, enabled by the activation step
};

const RoleInfo& Info(Role r);
/// The role whose field is named `field`, or kRoleCount.
Role RoleByField(const std::string& field);

struct Choices {
  // Database and table selection.
  std::string database;
  std::string class_table, relation_table, attribute_table, operation_table;
  bool relation_chosen = false, attribute_chosen = false, operation_chosen = false;
  // The mapping dialog: the role fields as they stand, and the options.
  std::array<std::string, kRoleCount> roles;
  bool separate_diagrams = false;
  bool relations_import = false;

  /// A role is mapped when its field is not empty.
  bool mapped(Role r) const { return !roles[r].empty(); }
};

}  // namespace talvo::dbclimp
