/*
 * Holds one row of names and rules per column role, listed in the same order as the Role enum, so
 * that a role's value is also the index of its row. Each row gives the role's field, its button
 * and that button's caption, the field's label, its "Del" button (none for a role that must be
 * mapped), its tab, when it is required and whether it starts disabled. Info reads a row by role;
 * RoleByField searches the rows by field name, as the command-line tool does for each --role
 * NAME=FIELD before checking the result against kRoleCount.
 */
#include "dbclimp/choices.h"

namespace talvo::dbclimp {

namespace {

// The rows must stay in step with the Role enum: a row moved or inserted elsewhere gives a role
// another role's names, tab and rule. Only AttrIDE, OpIDE and RelIDE start disabled.
const RoleInfo kRoles[kRoleCount] = {
    {"ClassNameE", "ClassNameB", "Name >>", "Class Name Field (*)", nullptr, kClassesTab, Required::kAlways, false},
    {"ClassSTE", "ClassSTypeB", "SType >>", "Class Stereotype Field", "DelClassSTB", kClassesTab, Required::kNo, false},
    {"ClassPropE", "ClassPropB", "Prop >>", "Class Properties Field", "DelClassPropB", kClassesTab, Required::kNo, false},
    {"ClassDescE", "ClassDescB", "Desc >>", "Class Description Field", "DelClassDescB", kClassesTab, Required::kNo, false},
    {"AttrIDE", "AttrIDB", "Attr ID >>", "Attribute Identifier Field (*)", nullptr, kClassesTab, Required::kWithAttributes, true},
    {"OpIDE", "OpIDB", "Op  ID >>", "Operation Identifier Field (*)", nullptr, kClassesTab, Required::kWithOperations, true},
    {"RelIDE", "RelIDB", "Relation ID >>", "Relation Identifier Field (*)", nullptr, kClassesTab, Required::kWithRelations, true},
    {"AttrIDE2", "AttrIDB2", "Attr ID >>", "Attribute Identifier Field (*)", nullptr, kAttributesTab, Required::kWithAttributes, false},
    {"AttrNameE", "AttrNameB", "Name >>", "Attribute Name Field", "DelAttrNameB", kAttributesTab, Required::kNo, false},
    {"AttrSTE", "AttrSTB", "SType >>", "Attribute Stereotype Field", "DelAttrSTB", kAttributesTab, Required::kNo, false},
    {"AttrTypeE", "AttrTypeB", "Type >>", "Attribute Type Field", "DelAttrTypeB", kAttributesTab, Required::kNo, false},
    {"AttrValE", "AttrValB", "Value >>", "Attribute Value Field", "DelAttrValB", kAttributesTab, Required::kNo, false},
    {"AttrPropE", "AttrPropB", "Prop >>", "Attribute Properties Field", "DelAttrPropB", kAttributesTab, Required::kNo, false},
    {"OpIDE2", "OPIDB2", "Op ID >>", "Operation Identifier Field (*)", nullptr, kOperationsTab, Required::kWithOperations, false},
    {"OpNameE", "OpNameB", "Name >>", "Operation Name Field", "DelOpNameB", kOperationsTab, Required::kNo, false},
    {"OpSTE", "OpSTypeB", "SType >>", "Operation Stereotype Field", "DelOpSTB", kOperationsTab, Required::kNo, false},
    {"OpVTE", "OpVTypeB", "VType >>", "Operation Return Value Type Field", "DelOpVTB", kOperationsTab, Required::kNo, false},
    {"OpParamE", "OpParamB", "Param >>", "Operation Parameters field", "DelOpParamB", kOperationsTab, Required::kNo, false},
    {"OpPropE", "OpPropB", "Prop >>", "Operation Properties Field", "DelOpPropB", kOperationsTab, Required::kNo, false},
    {"FromE", "FromB", "From >>", "From Field (*)", nullptr, kRelationsTab, Required::kWithRelations, false},
    {"ToE", "ToB", "To >>", "To Field (*)", nullptr, kRelationsTab, Required::kWithRelations, false},
    {"Role1E", "Role1B", "Role1 >>", "Role 1 Field", "DelRole1B", kRelationsTab, Required::kNo, false},
    {"Role2E", "Role2B", "Role2 >>", "Role 2 Field", "DelRole2B", kRelationsTab, Required::kNo, false},
    {"RelNameE", "RelNameB", "Name >>", "Relation Name Field", "DelRelNameB", kRelationsTab, Required::kNo, false},
    {"RelSTE", "RelSTypeB", "SType >>", "Relation Stereotype Field", "DelRelSTB", kRelationsTab, Required::kNo, false},
    {"RelPropE", "RelPropB", "Prop >>", "Relation Properties Field", "DelRelPropB", kRelationsTab, Required::kNo, false},
};

}  // namespace

// Precondition: `r` is a real role, below kRoleCount; there is no row for kRoleCount.
const RoleInfo& Info(Role r) { return kRoles[r]; }

Role RoleByField(const std::string& field) {
  // Exact, case-sensitive comparison over all 26 rows; each field name appears once, so "AttrIDE2"
  // finds only row 7.
  for (int r = 0; r < kRoleCount; ++r)
    if (field == kRoles[r].field) return static_cast<Role>(r);
  // One past the last role means no field of that name.
  return kRoleCount;
}

}  // namespace talvo::dbclimp
