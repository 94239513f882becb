# Sourced: the choices that import the sample database (all four tables, every role, separate
# class diagrams), as arguments of dbclimp-cli in the array SAMPLE_ARGS, and the same choices
# in the order a user clicks them in the dialogs, one "TAB ROLE FIELD" per line in SAMPLE_ROLES.
SAMPLE_TABLES=(--class-table classes --attribute-table attributes --operation-table operations
  --relation-table relations)
SAMPLE_ROLES='Classes ClassNameE Class Name
Classes ClassSTE Stereotype
Classes ClassPropE Properties
Classes ClassDescE Description
Classes AttrIDE Attr Key
Classes OpIDE Op Key
Classes RelIDE Class Code
Attributes AttrIDE2 Class Code
Attributes AttrNameE Attribute Name
Attributes AttrSTE Stereotype
Attributes AttrTypeE Data Type
Attributes AttrValE Initial Value
Attributes AttrPropE Properties
Operations OpIDE2 Class Code
Operations OpNameE Operation Name
Operations OpSTE Stereotype
Operations OpVTE Return Type
Operations OpParamE Parameters
Operations OpPropE Properties
Relations FromE From Class
Relations ToE To Class
Relations Role1E From Role
Relations Role2E To Role
Relations RelNameE Relation Name
Relations RelSTE Stereotype
Relations RelPropE Properties'
SAMPLE_ARGS=("${SAMPLE_TABLES[@]}" --separate)
while read -r _tab role field; do
  SAMPLE_ARGS+=(--role "$role=$field")
done <<<"$SAMPLE_ROLES"
unset _tab role field
